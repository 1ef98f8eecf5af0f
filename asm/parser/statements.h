// The actions of the statements that are not machine instructions, and of
// expressions. Each grammar action calls one of these.
#pragma once

#include <cstdint>

#include "diagnostics/messages.h"
#include "diagnostics/errors.h"
#include "parser/parser.h"
#include "parser/value.h"

namespace quarl {

struct ParseLayer;

constexpr std::size_t kTitleLen = 49;  // characters of a title kept

// Listing-control keyword values.
enum ListOp : int { ListList, ListEject, ListSpace, ListElist, ListFlist, ListGlist, ListMlist };

// What the grammar's actions call; the grammar imports this namespace whole.
namespace parseractions {
using quarl::fatal;
using quarl::listcode;

// Labels, value definitions and the other statements.
void deflabel(ParseLayer& a, Item* s);
void labelonly(ParseLayer& a, const Item* label);
void defequ(ParseLayer& a, Item* s, Val v);
void defdefl(ParseLayer& a, Item* s, Val v);
void defminmax(ParseLayer& a, Item* s, int which, Val x, Val y);
void endstmt(ParseLayer& a, const Val* start);
void defsstmt(ParseLayer& a, Val v);
void orgstmt(ParseLayer& a, Val v);
void phasestmt(ParseLayer& a, Val v);
void dephasestmt(ParseLayer& a);
void byteitem(ParseLayer& a, Val v);
void bytestring(ParseLayer& a, const char* text);
void charpair(ParseLayer& a, Val v);
void worditem(ParseLayer& a, Val v);
void argpseudo(ParseLayer& a, int op, const char* text);
void argmissing(ParseLayer& a);
void listctl(ParseLayer& a, int op, Val v);
void ifstmt(ParseLayer& a, Val v);
void elsestmt(ParseLayer& a);
void endifstmt(ParseLayer& a);

// The macro statements: a definition (its line listed before its body is
// stored), a definition met again (returns the first token after it, the
// parser's lookahead), a second definition of a macro (M; its body
// skipped) and a call (its line listed before the body is read).
void macdefine(ParseLayer& a, Item* name);
int macstored(ParseLayer& a, Item* name);
void macredefined(ParseLayer& a);
void maccall(ParseLayer& a, Item* name);

// The statement error: message, F, rest of the line dropped, line listed;
// on a definition line, its body skipped. lookahead is the parser's
// current token (or its "empty" code).
void stmterror(ParseLayer& a, int lookahead, int empty);

// Expressions.
Val exprnum(std::int16_t n);
Val exprsym(ParseLayer& a, int kind, Item* s);
Val exprerror(ParseLayer& a);
Val exprbinary(ParseLayer& a, int op, Val x, Val y);
Val exprunary(int op, Val x);

}  // namespace parseractions
using namespace parseractions;

}  // namespace quarl
