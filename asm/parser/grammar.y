/* The statement grammar of quarl: one line is one statement. Actions stay
 * one call long; the work is in statements.cpp and the encoders. */

/* Only declarations: the header bison makes is the parser's own, and
 * needs no more than the names of the types it passes. */
%code requires {
namespace quarl { struct ParseLayer; struct Val; }
}

%{
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "parser/encode.h"
#include "parser/layer.h"
#include "parser/statements.h"

// The value stack holds plain structs, so it may grow by copying: without
// this a C++ build keeps the stack at its first size.
#define YYSTYPE_IS_TRIVIAL 1
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
// Stacks grown past YYINITDEPTH live in the run (ParseStacks), never in
// memory of the parser's own that an exception through it would lose.
// The size goes in and out by value: its address taken would keep the
// parser's own size in memory, read at every shift.
#define yyoverflow(msg, ss, sssize, vs, vssize, size) \
  (*(size) = growstacks(a, ss, sssize, vs, vssize, *(size)))
// With yyoverflow the parser's own exhaustion label goes unused.
#pragma GCC diagnostic ignored "-Wunused-label"

// Only the functions: the actions name the tokens as bison declares them
// (with the numbers of symbols/tokens.def, checked below).
using quarl::Val;
using namespace quarl::parseractions;
using namespace quarl::instructions;
using namespace quarl::macroactions;
%}

/* The grammar has no conflicts: every choice is made by a distinct token
 * (registers, conditions and memory operands are keywords or begin with
 * '(' followed by one), and the empty markers stand where nothing else can.
 * Any conflict a change brings must be looked at, so none is accepted
 * (bison counts reduce/reduce conflicts against %expect too). */
%expect 0

%define api.pure full
%define api.value.type {quarl::Val}
%parse-param {quarl::ParseLayer& a}
%lex-param {quarl::ParseLayer& a}

%code {
static int yylex(YYSTYPE* lval, quarl::ParseLayer& a);
template <class State>
static std::ptrdiff_t growstacks(quarl::ParseLayer& a, State** ss, std::ptrdiff_t sssize,
                                 YYSTYPE** vs, std::ptrdiff_t vssize, std::ptrdiff_t size);
static void yyerror(quarl::ParseLayer& a, const char* msg);
static bool eoldropped(quarl::ParseLayer& a, int lookahead);
}

/* The tokens of symbols/tokens.def, which the lexer returns and items and
 * symbol files store, under the same numbers (checked at the end). */
%token QSTRING 258 NOARGOP 259 ADCSBC 260 ADDOP 261 ALUOP 262 BITOP 263
%token CALLOP 264 INCDECOP 265 DJNZOP 266 EXOP 267 IMOP 268 PHASEOP 269
%token DEPHASEOP 270 INOP 271 JPOP 272 JROP 273 LDOP 274 OUTOP 275
%token STACKOP 276 RETOP 277 ROTOP 278 RSTOP 279 REG8 280 ACCUM 281
%token CREG 282 RP 283 HLREG 284 INDEXREG 285 AFREG 286 SPREG 287
%token MISCREG 288 FREG 289 JPCOND 290 JRCOND 291 NUMLIT 292 UNDEFSYM 293
%token ENDOP 294 ORGOP 295 DEFBOP 296 DEFSOP 297 DEFWOP 298 EQUOP 299
%token DEFLOP 300 LABELSYM 301 EQUSYM 302 OLDEQUSYM 303 DEFLSYM 304
%token MULTISYM 305 MODOP 306 SHLOP 307 SHROP 308 NOTOP 309 IFOP 310
%token ELSEOP 311 ENDIFOP 312 ARGPSEUDO 313 LISTOP 314 MINMAXOP 315
%token MACROOP 316 MACROSYM 317 OLDMACROSYM 318 MACROARG 319 ENDMOP 320
%token MACROPARM 321 CHAR1 322 CHAR2 323

/* The parser's own: never read from the source, never stored. A parse
 * that starts again after the line a recovery ended begins with it (see
 * parsepass). */
%token RESUME

%left '|' '^'
%left '&'
%precedence NOTOP
%left '+' '-'
%left '*' '/' MODOP SHLOP SHROP
%precedence UNARY

%%

source
  : linelist
  | error                                   { fatal(a, quarl::kMsgFileBad); }
  ;

/* The commonest lines (an instruction with or without a label, an empty
 * or comment line) are rules of the list itself, and of the first line:
 * one reduction less for most lines. */
linelist
  : firstline                               { a.recovery.linesbegun = true; }
  | RESUME
  | linelist stmt
  | linelist '\n'                           { labelonly(a, nullptr); }
  | linelist opfield '\n'                   { listcode(a, a.stmt.loccnt()); }
  | linelist label opfield '\n'             { listcode(a, a.stmt.loccnt()); }
  | linelist error                          { stmterror(a, yychar, YYEMPTY); yyclearin; yyerrok; }
  ;

/* Until one has been parsed, a syntax error is the first line's: "file
 * bad" (source: error), and not the statement error. */
firstline
  : stmt
  | '\n'                                    { labelonly(a, nullptr); }
  | opfield '\n'                            { listcode(a, a.stmt.loccnt()); }
  | label opfield '\n'                      { listcode(a, a.stmt.loccnt()); }
  ;

stmt
  : label '\n'                              { labelonly(a, $1.item); }
  | defsym EQUOP expr '\n'                  { defequ(a, $1.item, $3); }
  | defsym DEFLOP expr '\n'                 { defdefl(a, $1.item, $3); }
  | defsym MINMAXOP expr ',' expr '\n'      { defminmax(a, $1.item, $2.num, $3, $5); }
  | IFOP expr '\n'                          { ifstmt(a, $2); }
  | ELSEOP '\n'                             { elsestmt(a); }
  | ENDIFOP '\n'                            { endifstmt(a); }
  | ENDOP '\n'                              { endstmt(a, nullptr); }
  | label ENDOP '\n'                        { endstmt(a, nullptr); }
  | ENDOP expr '\n'                         { endstmt(a, &$2); }
  | label ENDOP expr '\n'                   { endstmt(a, &$3); }
  | DEFSOP expr '\n'                        { defsstmt(a, $2); }
  | label DEFSOP expr '\n'                  { defsstmt(a, $3); }
  | ARGPSEUDO argstart MACROARG argend '\n' { argpseudo(a, $1.num, $3.str); }
  | ARGPSEUDO argstart '\n' argend          { argmissing(a); }
  | LISTOP '\n'                             { listctl(a, $1.num, exprnum(1)); }
  | LISTOP expr '\n'                        { listctl(a, $1.num, $2); }
  | defsym MACROOP defstart formals '\n'    { macdefine(a, $1.item); }
  | OLDMACROSYM MACROOP                     {
      /* The stored definition reads on to the line after its endm; that
       * line's first token is the lookahead the parser goes on with. */
      yychar = macstored(a, $1.item);
      yylval = quarl::tokenval(yychar, a.lex.tokval().num, a.lex.tokval().item, a.lex.tokval().str);
    }
  | MACROSYM callstart actuals '\n'         { maccall(a, $1.item); }
  /* The argument reader gives the keyword macro only as the first word
   * after a name that began its line: a second definition of the name. */
  | MACROSYM callstart MACROOP              { macredefined(a); }
  | label MACROSYM labelcallstart actuals '\n' { maccall(a, $2.item); }
  ;

formals
  : %empty
  | formal
  | formals ',' formal
  ;

formal
  : UNDEFSYM                                { parameter(a, $1.item); }
  ;

actuals
  : %empty
  | actual
  | actuals ',' actual
  ;

actual
  : MACROARG                                { argument(a, $1.str); }
  ;

/* Reduced right after the keyword macro, before the formals are read. A
 * name already defined is refused here as a line the grammar cannot read
 * (the statement error); its $-1 is that name. */
defstart
  : %empty                                  { if (!defstart(a, $-1.item)) YYERROR; }
  ;

/* Reduced right after the macro name, before the arguments are read. */
callstart
  : %empty                                  { callstart(a, true); }
  ;

labelcallstart
  : %empty                                  { callstart(a, false); }
  ;

label
  : '.' defsym                              { deflabel(a, $2.item); $$.item = $2.item; }
  | defsym ':'                              { deflabel(a, $1.item); $$.item = $1.item; }
  ;

/* The pseudo-operations that emit, then the machine instructions, in one
 * rule: a line is a step shorter to parse than through a rule of its own.
 * For an instruction $1.num is the mnemonic's keyword value, which is the
 * opcode where one opcode goes with the keyword (jp, call, djnz, ret, the
 * no-argument ones); the other opcodes are the encoder's constants. */
opfield
  : PHASEOP expr                            { phasestmt(a, $2); }
  | DEPHASEOP                               { dephasestmt(a); }
  | ORGOP expr                              { orgstmt(a, $2); }
  | DEFBOP bytelist
  | DEFWOP wordlist
  | ENDMOP
  | NOARGOP                                 { noarg(a, $1.num); }
  | JPOP expr                               { emitjp(a, $1.num, $2.num); }
  | CALLOP expr                             { call(a, $1.num, $2.num); }
  | RSTOP expr                              { rst(a, $2.num); }
  | ADDOP expr                              { aluimm(a, $1.num, $2.num, true); }
  | ADDOP ACCUM ',' expr                    { aluimm(a, $1.num, $4.num, false); }
  | ADCSBC expr                             { aluimm(a, $1.num, $2.num, true); }
  | ADCSBC ACCUM ',' expr                   { aluimm(a, $1.num, $4.num, false); }
  | ALUOP expr                              { aluimm(a, $1.num, $2.num, false); }
  | ALUOP ACCUM ',' expr                    { aluimm(a, $1.num, $4.num, true); }
  | ADDOP reg                               { alureg(a, $1.num, $2.num, true); }
  | ADDOP ACCUM ',' reg                     { alureg(a, $1.num, $4.num, false); }
  | ADCSBC reg                              { alureg(a, $1.num, $2.num, true); }
  | ADCSBC ACCUM ',' reg                    { alureg(a, $1.num, $4.num, false); }
  | ALUOP reg                               { alureg(a, $1.num, $2.num, false); }
  | ALUOP ACCUM ',' reg                     { alureg(a, $1.num, $4.num, true); }
  | ROTOP reg                               { rotate(a, $1.num, $2.num); }
  | INCDECOP reg                            { incdec8(a, $1.num, $2.num); }
  | ADCSBC HLREG ',' rphlsp                 { adchl(a, $1.num, $4.num); }
  | ADDOP mar ',' rpsp                      { add16(a, $2.num, $4.num); }
  | ADDOP mar ',' mar                       { addmarmar(a, $2.num, $4.num); }
  | INCDECOP evenreg                        { incdec16(a, $1.num, $2.num); }
  | STACKOP pushreg                         { stack(a, $1.num, $2.num); }
  | BITOP expr ',' reg                      { bitop(a, $1.num, $2.num, $4.num); }
  | JPOP cond ',' expr                      { emitjp(a, kOpJpCond + $2.num, $4.num); }
  | JPOP '(' mar ')'                        { jpind(a, $3.num); }
  | CALLOP cond ',' expr                    { call(a, kOpCallCond + $2.num, $4.num); }
  | JROP expr                               { emitrel(a, kOpJr, $2.num); }
  | JROP jrcc ',' expr                      { emitrel(a, $1.num + $2.num, $4.num); }
  | DJNZOP expr                             { emitrel(a, $1.num, $2.num); }
  | RETOP                                   { ret(a, $1.num); }
  | RETOP cond                              { ret(a, kOpRetCond + $2.num); }
  | LDOP reg ',' reg                        { ldregreg(a, $2.num, $4.num); }
  | LDOP reg ',' expr                       { ldregimm(a, $2.num, $4.num); }
  | LDOP reg ',' '(' RP ')'                 { ldregrp(a, $2.num, $5.num); }
  | LDOP reg ',' memexpr                    { ldregmem(a, $2.num, $4.num); }
  | LDOP '(' RP ')' ',' ACCUM               { ldrpa(a, $3.num); }
  | LDOP memexpr ',' ACCUM                  { ldmema(a, $2.num); }
  | LDOP reg ',' MISCREG                    { ldregmisc(a, $2.num, $4.num); }
  | LDOP MISCREG ',' ACCUM                  { ldmisca(a, $2.num); }
  | LDOP evenreg ',' expr                   { ldevenimm(a, $2.num, $4.num); }
  | LDOP evenreg ',' CHAR2                  { ldevenimm(a, $2.num, $4.num); }
  | LDOP evenreg ',' memexpr                { ldevenmem(a, $2.num, $4.num); }
  | LDOP memexpr ',' evenreg                { ldmemeven(a, $2.num, $4.num); }
  | LDOP evenreg ',' mar                    { ldevenmar(a, $2.num, $4.num); }
  | EXOP RP ',' HLREG                       { exrphl(a, $2.num); }
  | EXOP AFREG ',' AFREG quoteon '\'' quoteoff { exafaf(a); }
  | EXOP '(' SPREG ')' ',' mar              { exsp(a, $6.num); }
  | INOP plainreg ',' memexpr               { inport(a, $2.num, $4.num); }
  | INOP plainreg ',' '(' CREG ')'          { inregc(a, $2.num); }
  | INOP FREG ',' '(' CREG ')'              { infc(a); }
  | OUTOP memexpr ',' ACCUM                 { outport(a, $2.num); }
  | OUTOP '(' CREG ')' ',' plainreg         { outcreg(a, $6.num); }
  | IMOP expr                               { im(a, $2.num); }
  ;

/* The operand rules list the register tokens themselves rather than
 * naming smaller rules: each rule between a token and its use is one more
 * reduction for every operand of every line. */
reg
  : REG8
  | ACCUM
  | CREG
  | '(' HLREG ')'                           { $$.num = kRegMemHl; }
  | '(' INDEXREG expr ')'                   { $$.num = memindex(a, $2.num, &$3); }
  | '(' INDEXREG ')'                        { $$.num = memindex(a, $2.num, nullptr); }
  ;

plainreg
  : REG8
  | ACCUM
  | CREG
  ;

evenreg
  : RP
  | SPREG
  | HLREG
  | INDEXREG
  ;

pushreg
  : RP
  | AFREG
  | HLREG
  | INDEXREG
  ;

rpsp
  : RP
  | SPREG
  ;

rphlsp
  : RP
  | SPREG
  | HLREG
  ;

mar
  : HLREG
  | INDEXREG
  ;

cond
  : JRCOND
  | CREG                                    { $$.num = kCondC; }
  | JPCOND
  ;

jrcc
  : JRCOND
  | CREG                                    { $$.num = kCondC; }
  ;

memexpr
  : '(' expr ')'                            { $$ = $2; }
  ;

/* Reduced right after the second af, before the next token is read, so
 * that the quote of af' comes as a character token, not as a string. */
quoteon
  : %empty                                  { setquotemode(a.lex, true); }
  ;

quoteoff
  : %empty                                  { setquotemode(a.lex, false); }
  ;

bytelist
  : byteitem
  | bytelist ',' byteitem
  ;

byteitem
  : CHAR2                                   { charpair(a, $1); }
  | QSTRING                                 { bytestring(a, $1.str); }
  | expr                                    { byteitem(a, $1); }
  ;

wordlist
  : worditem
  | wordlist ',' worditem
  ;

worditem
  : expr                                    { worditem(a, $1); }
  ;

defsym
  : UNDEFSYM
  | LABELSYM
  | MULTISYM
  | EQUSYM
  | OLDEQUSYM
  | DEFLSYM
  ;

/* Reduced right after the keyword, before the argument is read: the
 * argument comes from the argument reader. */
argstart
  : %empty                                  { setargmode(a.lex, true); }
  ;

/* Reduced right after the argument, before the next token is read. */
argend
  : %empty                                  { setargmode(a.lex, false); }
  ;

expr
  : NUMLIT                                  { $$ = exprnum($1.num); }
  | CHAR1                                   { $$ = exprnum($1.num); }
  | '$'                                     { $$ = exprnum(static_cast<std::int16_t>(a.stmt.loccnt())); }
  | LABELSYM                                { $$ = exprsym(a, LABELSYM, $1.item); }
  | EQUSYM                                  { $$ = exprsym(a, EQUSYM, $1.item); }
  | DEFLSYM                                 { $$ = exprsym(a, DEFLSYM, $1.item); }
  | OLDEQUSYM                               { $$ = exprsym(a, OLDEQUSYM, $1.item); }
  | MULTISYM                                { $$ = exprsym(a, MULTISYM, $1.item); }
  | UNDEFSYM                                { $$ = exprsym(a, UNDEFSYM, $1.item); }
  | expr '+' expr                           { $$ = exprbinary(a, '+', $1, $3); }
  | expr '-' expr                           { $$ = exprbinary(a, '-', $1, $3); }
  | expr '*' expr                           { $$ = exprbinary(a, '*', $1, $3); }
  | expr '/' expr                           { $$ = exprbinary(a, '/', $1, $3); }
  | expr MODOP expr                         { $$ = exprbinary(a, MODOP, $1, $3); }
  | expr SHLOP expr                         { $$ = exprbinary(a, SHLOP, $1, $3); }
  | expr SHROP expr                         { $$ = exprbinary(a, SHROP, $1, $3); }
  | expr '&' expr                           { $$ = exprbinary(a, '&', $1, $3); }
  | expr '|' expr                           { $$ = exprbinary(a, '|', $1, $3); }
  | expr '^' expr                           { $$ = exprbinary(a, '^', $1, $3); }
  | '[' expr ']'                            { $$ = $2; }
  | NOTOP expr                              { $$ = exprunary(NOTOP, $2); }
  | '+' expr %prec UNARY                    { $$ = exprunary('+', $2); }
  | '-' expr %prec UNARY                    { $$ = exprunary('-', $2); }
  /* Met again after the recovery dropped the line's end, the expression
   * is in a bracket or before a comma that the line never closed or gave,
   * and would take the next lines for it: the parse ends here, and
   * parsepass ends the line. */
  | error                                   { if (eoldropped(a, yychar)) YYABORT; $$ = exprerror(a); }
  ;

%%

// Each token of the list that numbers them for the lexer, the items and
// the symbol files is declared above under its name and number.
#define TOKEN(name, number) \
  static_assert(yytokentype::name == (number) && quarl::name == (number), #name);
#include "symbols/tokens.def"
#undef TOKEN
// The parser's own token lies past them.
static_assert(int{RESUME} > int{quarl::CHAR2});

static int yylex(YYSTYPE* lval, quarl::ParseLayer& a) {
  if (a.recovery.resume) {
    a.recovery.resume = false;
    return RESUME;
  }
  int t = quarl::nexttoken(a);
  a.recovery.lastnl = t == '\n';
  // An equ's expression starts with no undefined symbol seen.
  if (t == quarl::EQUOP) quarl::forgetforward(a.stmt);
  const quarl::TokVal& v = a.lex.tokval();
  *lval = quarl::tokenval(t, v.num, v.item, v.str);
  return t;
}

// Doubles the stacks up to YYMAXDEPTH, their contents copied; returns
// their size. At the limit they stay as they are, and the parse ends.
template <class State>
static std::ptrdiff_t growstacks(quarl::ParseLayer& a, State** ss, std::ptrdiff_t sssize,
                                 YYSTYPE** vs, std::ptrdiff_t vssize, std::ptrdiff_t size) {
  static_assert(std::is_same_v<State, std::int16_t>);
  if (size >= YYMAXDEPTH) return size;
  const std::ptrdiff_t grown = std::min<std::ptrdiff_t>(size * 2, YYMAXDEPTH);
  quarl::ParseStacks& s = a.stacks;
  std::vector<std::int16_t> states(static_cast<std::size_t>(grown));
  std::vector<Val> values(static_cast<std::size_t>(grown));
  std::memcpy(states.data(), *ss, static_cast<std::size_t>(sssize));
  std::memcpy(values.data(), *vs, static_cast<std::size_t>(vssize));
  s.states = std::move(states);
  s.values = std::move(values);
  *ss = s.states.data();
  *vs = s.values.data();
  return grown;
}

// Syntax errors are reported by the recovery productions, never here.
static void yyerror(quarl::ParseLayer&, const char*) {}

// At an error shifted for an expression: no lookahead means the recovery
// has just dropped the one it had, the last token read.
static bool eoldropped(quarl::ParseLayer& a, int lookahead) {
  if (lookahead != YYEMPTY || !a.recovery.lastnl) return false;
  a.recovery.eoldropped = true;
  return true;
}

// A parse that a dropped line end ended leaves that line's end read and
// the next line unread: the line gets the statement error, or "file bad"
// as a first line, and a new parse goes on with the list of lines from
// the next one. Each restart is one line further on, so the pass ends.
void quarl::parsepass(ParseLayer& a) {
  constexpr int kAborted = 1;  // what yyparse returns for YYABORT
  RecoveryState& r = a.recovery;
  r = RecoveryState{};
  while (yyparse(a) == kAborted && r.eoldropped) {
    if (!r.linesbegun) fatal(a, quarl::kMsgFileBad);
    stmterror(a, '\n', YYEMPTY);
    r.eoldropped = false;
    r.resume = true;
  }
}
