// The actions of the statements that are not machine instructions, and of
// expressions. Each grammar action calls one of these.
#pragma once

#include <cstdint>

#include "output/errors.h"
#include "output/listing.h"
#include "parser/value.h"

namespace quarl {

struct Assembler;

constexpr char kMsgFileBad[] = "file bad";
constexpr char kMsgStatementError[] = "statement error";
constexpr char kMsgArgpseudoError[] = "ARGPSEUDO error";
constexpr char kMsgTooManyIfsRecord[] = "Too many ifs!";
constexpr std::size_t kTitleLen = 49;  // characters of a title kept

// Listing-control keyword values.
enum ListOp : int { ListList, ListEject, ListSpace, ListElist, ListFlist, ListGlist, ListMlist };

// What the grammar's actions call; the grammar imports this namespace whole.
namespace parseractions {
using quarl::fatal;
using quarl::listcode;

// Labels, value definitions and the other statements.
void deflabel(Assembler& a, Item* s);
void labelonly(Assembler& a, const Item* label);
void defequ(Assembler& a, Item* s, Val v);
void defdefl(Assembler& a, Item* s, Val v);
void defminmax(Assembler& a, Item* s, int which, Val x, Val y);
void endstmt(Assembler& a, const Val* start);
void defsstmt(Assembler& a, Val v);
void orgstmt(Assembler& a, Val v);
void phasestmt(Assembler& a, Val v);
void dephasestmt(Assembler& a);
void byteitem(Assembler& a, Val v);
void bytestring(Assembler& a, const char* text);
void charpair(Assembler& a, Val v);
void worditem(Assembler& a, Val v);
void argpseudo(Assembler& a, int op, const char* text);
void argmissing(Assembler& a);
void listctl(Assembler& a, int op, Val v);
void ifstmt(Assembler& a, Val v);
void elsestmt(Assembler& a);
void endifstmt(Assembler& a);

// The statement error: message, F, rest of the line dropped, line listed.
// lookahead is the parser's current token (or its "empty" code).
void stmterror(Assembler& a, int lookahead, int empty);

// Expressions.
Val exprnum(std::int16_t n);
Val exprsym(Assembler& a, int kind, Item* s);
Val exprerror(Assembler& a);
Val exprbinary(Assembler& a, int op, Val x, Val y);
Val exprunary(int op, Val x);

}  // namespace parseractions
using namespace parseractions;

}  // namespace quarl
