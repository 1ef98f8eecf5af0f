// The unit tests' way into the private state of a run's layers, to set up
// a state that would take a long program to reach (a count near its limit,
// a record pass 1 left) and to look at what no accessor shows. Only the
// tests define TestPeer; the assembler's own code goes through the owners'
// operations.
#pragma once

#include "output/layer.h"

namespace quarl {

struct TestPeer {
  static Options& opt(DiagLayer& a) { return a.opt_; }
  static auto& errcounts(ErrorState& e) { return e.errcounts_; }
  static auto& earlymsgs(ErrorState& e) { return e.earlymsgs_; }
  static auto& mio(MacroStore& s) { return s.mio_; }
  static auto& macbytes(MacroStore& s) { return s.macbytes_; }
  static auto& name(Item& it) { return it.name_; }
  static auto& value(Item& it) { return it.value_; }
  static auto& refs(Item& it) { return it.refs_; }
  static auto& itemcount(ItemTable& t) { return t.itemcount_; }
  static const NameStore& names(const ItemTable& t) { return t.names_; }
  static auto& macdepth(Expansion& e) { return e.macdepth_; }
  static auto& inventcount(Expansion& e) { return e.inventcount_; }
  static auto& framestack(Expansion& e) { return e.framestack_; }
  static auto& argseen(LexState& l) { return l.argseen_; }
  static auto& srcstack(SourceState& s) { return s.srcstack_; }
  static auto& depth(SourceState& s) { return s.depth_; }
  static auto& linebuf(SourceState& s) { return s.linebuf_; }
  static const auto& linebuf(const SourceState& s) { return s.linebuf_; }
  static auto& linelen(SourceState& s) { return s.linelen_; }
  static auto& callseq(MacroState& m) { return m.callseq_; }
  static auto& argcount(MacroState& m) { return m.argcount_; }
  static auto& bodyends(MacroState& m) { return m.bodyends_; }
  static auto& loccnt(StatementState& s) { return s.loccnt_; }
  static auto& locwrap(StatementState& s) { return s.locwrap_; }
  static auto& bytecount(ObjectState& o) { return o.bytecount_; }
  static auto& pageline(ListingState& l) { return l.pageline_; }
  static auto& errlist(ListingState& l) { return l.errlist_; }
  static auto& falselist(ListingState& l) { return l.falselist_; }
  static auto& allhex(ListingState& l) { return l.allhex_; }
  static auto& maclist(ListingState& l) { return l.maclist_; }
};

}  // namespace quarl
