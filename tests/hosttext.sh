# Sourced by the end-to-end scripts that compare text the programs write,
# so that they check the Windows programs under Wine as well
# (tests/windows/run.sh sets QUARL_TEXT_CRLF=1): there each line of text
# the programs write ends in CR LF. Without the variable both are the
# identity.

# hosttext TEXT: TEXT, a value of $(...) (its last line end dropped), as
# $(...) leaves the programs' own: with CR LF line ends, each line feed is
# CR LF and the last line ends in CR.
hosttext() {
  if [ "${QUARL_TEXT_CRLF:-0}" = 1 ] && [ -n "$1" ]; then
    printf '%s\r' "${1//$'\n'/$'\r\n'}"
  else
    printf '%s' "$1"
  fi
}

# hostfile FILE: the file (text, no NUL) rewritten as the programs write
# it: with CR LF line ends, a CR before each line feed, as the C runtime's
# text mode puts one.
hostfile() {
  if [ "${QUARL_TEXT_CRLF:-0}" = 1 ]; then
    local text
    text=$(cat "$1"; printf x)
    text=${text%x}
    printf '%s' "${text//$'\n'/$'\r\n'}" > "$1"
  fi
}
