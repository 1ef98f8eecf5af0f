#include "output/object.h"

#include <algorithm>

#include "output/layer.h"

namespace quarl {

namespace {

constexpr std::uint8_t kHexData = 0;  // Intel hex record types
constexpr std::uint8_t kHexEnd = 1;
constexpr std::uint8_t kCtrlZ = 0x1A;  // CP/M end of file after a partial last record
constexpr std::size_t kAmsdosBlock = 128;

// AMSDOS header fields that the object writer fills; the rest stays zero.
constexpr std::size_t kAmsdosFilled = 69;
constexpr std::size_t kAmsdosName = 1;
constexpr char kAmsdosNameText[] = "FILENAMEBIN";
constexpr std::size_t kAmsdosType = 18;
constexpr std::uint8_t kAmsdosBinary = 2;
constexpr std::size_t kAmsdosLoad = 21;
constexpr std::size_t kAmsdosLength = 24;
constexpr std::size_t kAmsdosEntry = 26;
constexpr std::size_t kAmsdosLength24 = 64;
constexpr std::size_t kAmsdosChecksum = 67;

void failed(OutputLayer& a) { objwritefailed(a.obj); }

// Every write to the object file goes through these; a failure is noted
// and reported once at the end, without stopping the run.
void writeraw(OutputLayer& a, const std::uint8_t* p, std::size_t n) {
  if (n != 0 && std::fwrite(p, 1, n, a.obj.file().stream()) != n) failed(a);
}

void writechar(OutputLayer& a, int c) {
  if (std::fputc(c, a.obj.file().stream()) == EOF) failed(a);
}

void writezeros(OutputLayer& a, std::size_t n) {
  static constexpr std::array<std::uint8_t, 4096> kZeros{};
  while (n > 0) {
    std::size_t part = std::min(n, kZeros.size());
    writeraw(a, kZeros.data(), part);
    n -= part;
  }
}

// hexbyte cannot report a failed fputc, but the stream's error indicator
// keeps it.
void checkstream(OutputLayer& a) {
  if (std::ferror(a.obj.file().stream())) failed(a);
}

// Gap fill is raw zeros in the image forms only; hex records carry their
// addresses instead.
bool imagefill(const OutputLayer& a) { return a.pass2 && a.opt().objout && !a.opt().hexout; }

void put16(std::array<std::uint8_t, kAmsdosHeader>& h, std::size_t at, std::uint16_t v) {
  h[at] = static_cast<std::uint8_t>(v & 0xFF);
  h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void amsdosfinish(OutputLayer& a) {
  // Measured from the real address, so a phase still open at the end does
  // not count its phased offset.
  auto length = static_cast<std::uint16_t>(realaddr(a.stmt) - a.stmt.loadaddr());
  if (length % kAmsdosBlock != 0) writechar(a, kCtrlZ);

  std::array<std::uint8_t, kAmsdosHeader> h{};
  std::copy_n(kAmsdosNameText, sizeof kAmsdosNameText - 1, h.begin() + kAmsdosName);
  h[kAmsdosType] = kAmsdosBinary;
  put16(h, kAmsdosLoad, a.stmt.loadaddr());
  put16(h, kAmsdosLength, length);
  // RUN" jumps to the entry: the end statement's start address when it
  // gives one, for a program whose code does not begin where it loads.
  put16(h, kAmsdosEntry, a.stmt.startset() ? a.stmt.startaddr() : a.stmt.loadaddr());
  put16(h, kAmsdosLength24, length);  // the third byte, at 66, stays 0
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < kAmsdosChecksum; ++i) sum = static_cast<std::uint16_t>(sum + h[i]);
  put16(h, kAmsdosChecksum, sum);

  // Not rewind(): it would clear the error indicator that a failed flush of
  // the data just set.
  checkstream(a);
  // A stream that cannot go back (a pipe, a file opened to append) must
  // not get the header behind the data: the run fails with the image as it
  // stands. The header goes where the image began, which is not the start
  // of the file when the object shares standard output with other text.
  std::FILE* f = a.obj.file().stream();
  const long end = std::ftell(f);
  if (!canrewrite(f) || std::fseek(f, a.obj.headerat(), SEEK_SET) != 0) {
    failed(a);
    return;
  }
  writeraw(a, h.data(), kAmsdosFilled);
  // Back to the end of the image, where the next byte would go.
  if (std::fseek(f, end, SEEK_SET) != 0) failed(a);
}

void hexend(OutputLayer& a) {
  std::FILE* f = a.obj.file().stream();
  writechar(a, ':');
  if (a.stmt.startset()) {
    int hi = a.stmt.startaddr() >> 8, lo = a.stmt.startaddr() & 0xFF;
    hexbyte(f, 0);
    hexbyte(f, hi);
    hexbyte(f, lo);
    hexbyte(f, kHexEnd);
    hexbyte(f, (0xFF - hi - lo) & 0xFF);
  } else {
    for (int i = 0; i < 5; ++i) hexbyte(f, 0);
  }
  writechar(a, '\n');
  checkstream(a);
}

}  // namespace

void objpassstart(ObjectState& o) { o.objaddr_ = 0; }

void objstart(OutputLayer& a) {
  if (!a.opt().amsdos || !a.obj.file()) return;
  const long at = std::ftell(a.obj.file().stream());
  a.obj.headerat_ = at < 0 ? 0 : at;
  writezeros(a, kAmsdosHeader);
}

void putobj(OutputLayer& a, std::span<const std::uint8_t> bytes) {
  ObjectState& o = a.obj;
  if (!a.pass2 || !a.opt().objout || !o.file_) return;
  while (!bytes.empty()) {
    // A record is written when full, and where it reaches 10000h: a hex
    // record must not run past FFFFh, the next one starts at 0000h.
    const auto toend = static_cast<std::size_t>(kAddressSpace - (o.objaddr_ + o.objlen_));
    const std::size_t room = std::min(kObjRecord - o.objlen_, toend);
    const std::size_t n = std::min(room, bytes.size());
    std::copy_n(bytes.begin(), n, o.objbuf_.begin() + static_cast<std::ptrdiff_t>(o.objlen_));
    o.objlen_ += n;
    bytes = bytes.subspan(n);
    if (n == room) flushobj(a);
  }
}

void flushobj(OutputLayer& a) {
  ObjectState& o = a.obj;
  std::size_t k = o.objlen_;
  if (!a.pass2 || !a.opt().objout) return;
  o.bytecount_ += static_cast<std::uint32_t>(k);
  if (k == 0 || !o.file_) return;

  std::FILE* f = o.file_.stream();
  const int hi = o.objaddr_ >> 8, lo = o.objaddr_ & 0xFF;
  if (a.opt().hexout) {
    writechar(a, ':');
    hexbyte(f, static_cast<int>(k));
    hexbyte(f, hi);
    hexbyte(f, lo);
    hexbyte(f, kHexData);
  }
  o.objaddr_ = static_cast<std::uint16_t>(o.objaddr_ + k);
  if (a.opt().hexout) {
    int sum = static_cast<int>(k) + hi + lo + kHexData;
    for (std::size_t i = 0; i < k; ++i) {
      hexbyte(f, o.objbuf_[i]);
      sum += o.objbuf_[i];
    }
    hexbyte(f, -sum & 0xFF);
    writechar(a, '\n');
    checkstream(a);
  } else {
    writeraw(a, o.objbuf_.data(), k);
  }
  o.objlen_ = 0;
}

void hexbyte(std::FILE* f, int b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::fputc(kDigits[(b >> 4) & 0xF], f);
  std::fputc(kDigits[b & 0xF], f);
}

void ObjectSink::line(const LineRecord& r) {
  if (r.kind != LineRecord::Kind::code || !a_.opt().objout) return;
  putobj(a_, {r.bytes, r.count});
}

void ObjectSink::org(std::int64_t from, std::uint16_t v) {
  OutputLayer& a = a_;
  flushobj(a);
  // G and the fill follow the form chosen, even under -b. With the counter
  // at 0 (nothing assembled yet, or a defs or org brought it back there)
  // the image simply goes on at v: no org goes below 0. A counter that has
  // run past FFFFh to 0 stands for 10000h: every org from there goes back.
  const auto loc = static_cast<std::uint16_t>(from);
  if (!a.opt().hexout && from != 0) {
    const std::int64_t at = loc == 0 ? kAddressSpace : loc;
    if (v < at)
      errflag(a, ErrG);
    else if (a.opt().objout && a.obj.file())
      writezeros(a, static_cast<std::size_t>(v - at));
  }
  a.obj.objaddr_ = v;
}

void ObjectSink::defs(std::int16_t n) {
  OutputLayer& a = a_;
  if (n == 0) return;
  flushobj(a);
  // Our own address, not loccnt: inside a phase loccnt is the phased one.
  a.obj.objaddr_ = static_cast<std::uint16_t>(a.obj.objaddr_ + n);
  if (imagefill(a) && a.obj.file() && n > 0) writezeros(a, static_cast<std::size_t>(n));
}

void objfinish(OutputLayer& a) {
  OutputFile& file = objfile(a.obj);
  if (!a.opt().objout || !file) return;
  flushobj(a);
  if (a.opt().hexout)
    hexend(a);
  else if (a.opt().amsdos)
    amsdosfinish(a);
  if (std::fflush(file.stream()) != 0) failed(a);
  checkstream(a);
  // The name gets the object here, closed rather than at exit so that a
  // failing close is reported too; an object that lost a write leaves the
  // older file as it was.
  if (a.obj.writefailed())
    file.discard();
  else if (!file.commit())
    failed(a);

  if (a.obj.writefailed()) writefailed(a, kMsgObjectWrite, a.opt().objname);
}

}  // namespace quarl
