/* Statement grammar of quarl.
 *
 * PLACEHOLDER: the statement grammar has not been written yet. Until it
 * is, a pass only reads the main source from its first byte to its end (or
 * to a NUL byte, which ends the input), one character token at a time; no
 * statement is recognised or assembled. This is the place the real grammar
 * will drive each pass from. */

%code requires {
namespace quarl { struct Assembler; }
}

%{
#include "driver/assembler.h"
#include "parser/parser.h"
%}

%define api.pure full
%parse-param {quarl::Assembler& a}
%lex-param {quarl::Assembler& a}

%code {
static int yylex(YYSTYPE* lval, quarl::Assembler& a);
static void yyerror(quarl::Assembler& a, const char* msg);
}

%token CHAR

%%

source
  : %empty
  | source CHAR
  ;

%%

// Placeholder token source: raw characters of the main file.
static int yylex(YYSTYPE* lval, quarl::Assembler& a) {
  *lval = 0;
  int c = a.src.srcstack[0].file.get();
  return c <= 0 ? 0 : CHAR;
}

static void yyerror(quarl::Assembler&, const char*) {}

void quarl::parsepass(Assembler& a) { yyparse(a); }
