// Every message a user reads on standard error, once each, by the part
// of the assembler that raises it. The writers in errors.cpp format them:
// alone on a line, or as "text `name'" for a file.
#pragma once

namespace quarl {

// The macro store (its callers report for it).
constexpr char kMsgMioMemory[] = "mio: out of memory";

// Names and symbol files.
constexpr char kMsgItemOverflow[] = "item table overflow";
constexpr char kMsgSymbolCreate[] = "Cannot create symbol file";
constexpr char kMsgSymbolWrite[] = "Cannot write symbol file";

// Reading the source.
constexpr char kMsgTooManyIfs[] = "Too many ifs";
constexpr char kMsgTooManyIfsRecord[] = "Too many ifs!";
constexpr char kMsgBadMacroRead[] = "bad macro read";
constexpr char kMsgSymbolTooLong[] = "Symbol too long";
constexpr char kMsgStringOverflow[] = "string buffer overflow";
constexpr char kMsgArgRunaway[] = "can't happen - in quarl:getarg(), infinite unquoted string!?";
constexpr char kMsgLineOverflow[] = "line buffer overflow";
constexpr char kMsgTooManyIncludes[] = "Too many nested includes";
constexpr char kMsgNoInclude[] = "Cannot open include file";
constexpr char kMsgIncludeRead[] = "Cannot read include file";

// Macros.
constexpr char kMsgTooManyParams[] = "Too many parameters";
constexpr char kMsgExpansionLevel[] = "Macro expansion level";

// Statements.
constexpr char kMsgAddMarMar[] = "ADD mar, mar error";
constexpr char kMsgLdRegReg[] = "LD reg, reg error";
constexpr char kMsgLdRegRp[] = "LD reg, (RP) error";
constexpr char kMsgLdRegExpr[] = "LD reg, (expr) error";
constexpr char kMsgLdRegMisc[] = "LD reg, MISCREG error";
constexpr char kMsgLdEvenreg[] = "LD evenreg error";
constexpr char kMsgExRpHl[] = "EX RP, HL error";
constexpr char kMsgInRegExpr[] = "IN reg, (expr) error";
constexpr char kMsgEmitOverflow[] = "emit buffer overflow";
constexpr char kMsgFileBad[] = "file bad";
constexpr char kMsgStatementError[] = "statement error";
constexpr char kMsgArgpseudoError[] = "ARGPSEUDO error";

// The object file.
constexpr char kMsgObjectWrite[] = "Cannot write binary file";

// The command line and the run's files.
constexpr char kMsgBadOption[] = "Unknown option or missing argument";
constexpr char kMsgBadArgument[] = "Missing, extra or mispositioned argument";
constexpr char kMsgNameTooLong[] = "File name too long";
constexpr char kMsgDiagFormat[] = "Not a diagnostics format";
constexpr char kMsgNoSource[] = "Cannot open source file";
constexpr char kMsgSourceRead[] = "Cannot read source file";
constexpr char kMsgNoObject[] = "Cannot create binary file";
constexpr char kMsgNoListing[] = "Cannot create list file";
constexpr char kMsgNoTemp[] = "Cannot create temp file";
constexpr char kMsgListingWrite[] = "Cannot write list file";
constexpr char kMsgBadEpoch[] = "Bad SOURCE_DATE_EPOCH in environment";
constexpr char kMsgNoClock[] = "Cannot read the clock";
constexpr char kMsgStdout[] = "Cannot write standard output";

// A name defined on the command line (-D NAME[=VALUE]); each names the
// argument as given.
constexpr char kMsgDefineName[] = "Not a name in -D";
constexpr char kMsgDefineLong[] = "Name too long in -D";
constexpr char kMsgDefineReserved[] = "Reserved word in -D";
constexpr char kMsgDefineValue[] = "Not a number in -D";
constexpr char kMsgDefineTwice[] = "Name defined twice by -D";

// The make rule (--MD).
constexpr char kMsgDepsCreate[] = "Cannot create dependency file";
constexpr char kMsgDepsWrite[] = "Cannot write dependency file";
constexpr char kMsgDepsName[] = "Cannot name in a make rule";

// The files for debuggers (--sym, --sld); the symbol file's messages are
// those of the wsym file.
constexpr char kMsgSymFormat[] = "Unknown symbol file format";
constexpr char kMsgSldCreate[] = "Cannot create line map file";
constexpr char kMsgSldWrite[] = "Cannot write line map file";
constexpr char kMsgSldName[] = "Cannot name in a line map";

}  // namespace quarl
