/*
 * Maps an x87 operation, and in most lookups an operand width, to the assembly routine that runs
 * it and to the addresses of marked instructions inside that routine. Macros declare the routines
 * and their labels, then further macros paste the same names into constant tables. The public
 * functions index those tables, or switch on the operation for the full-stack probes; they only
 * hand out pointers and run no probe themselves. The tables are indexed by the enumerator's value,
 * so their order, the macros' order and the enumeration must stay in step. Nothing here changes at
 * run time, so the lookups can come in any order.
 */
#include "harness/unit/x87_probe.h"

#include <cstddef>

// The sentinels lie in the assembly, as many bytes apart as the C++ layout puts them.
static_assert(sizeof(TExtendedBits) == (sizeof(void*) == 8 ? 16 : 12));

extern "C" {
// The labels are declared as arrays of unknown bound so that a bare name decays to the address of
// the instruction it marks; no byte is read through them. The explicit extern matters even inside
// the linkage block: without it each line would define a const array instead of declaring one.
#define ROUNDBENCH_PROBE_LABELS(width, label)                                                                     \
  extern const char X87Probe##width##Fist16##label[], X87Probe##width##Fist32##label[],                           \
      X87Probe##width##Fistp16##label[], X87Probe##width##Fistp32##label[], X87Probe##width##Fistp64##label[],    \
      X87Probe##width##Fisttp16##label[], X87Probe##width##Fisttp32##label[], X87Probe##width##Fisttp64##label[], \
      X87Probe##width##Frndint##label[], X87Probe##width##Fld##label[], X87Probe##width##Fbstp##label[],          \
      X87Probe##width##Fild16##label[], X87Probe##width##Fild32##label[], X87Probe##width##Fild64##label[],       \
      X87Probe##width##Fbld##label[];
// One expansion declares fifteen routines and, through the three nested label expansions, three
// labels for each of them. A new operation needs its name here, in the label list, in the batch
// list and in both row macros, at the same position in the rows as its enumerator.
#define ROUNDBENCH_PROBES(width)              \
  void X87Probe##width##Fist16(TX87Probe*);   \
  void X87Probe##width##Fist32(TX87Probe*);   \
  void X87Probe##width##Fistp16(TX87Probe*);  \
  void X87Probe##width##Fistp32(TX87Probe*);  \
  void X87Probe##width##Fistp64(TX87Probe*);  \
  void X87Probe##width##Fisttp16(TX87Probe*); \
  void X87Probe##width##Fisttp32(TX87Probe*); \
  void X87Probe##width##Fisttp64(TX87Probe*); \
  void X87Probe##width##Frndint(TX87Probe*);  \
  void X87Probe##width##Fld(TX87Probe*);      \
  void X87Probe##width##Fbstp(TX87Probe*);    \
  void X87Probe##width##Fild16(TX87Probe*);   \
  void X87Probe##width##Fild32(TX87Probe*);   \
  void X87Probe##width##Fild64(TX87Probe*);   \
  void X87Probe##width##Fbld(TX87Probe*);     \
  ROUNDBENCH_PROBE_LABELS(width, Wait)        \
  ROUNDBENCH_PROBE_LABELS(width, Load)        \
  ROUNDBENCH_PROBE_LABELS(width, Op)
ROUNDBENCH_PROBES(Single)
// The probes on an empty ST(0): no load.
#define ROUNDBENCH_EMPTY_PROBE(operation)    \
  void X87ProbeEmpty##operation(TX87Probe*); \
  extern const char X87ProbeEmpty##operation##Op[], X87ProbeEmpty##operation##Wait[];
ROUNDBENCH_EMPTY_PROBE(Fist16)
ROUNDBENCH_EMPTY_PROBE(Fist32)
ROUNDBENCH_EMPTY_PROBE(Fistp16)
ROUNDBENCH_EMPTY_PROBE(Fistp32)
ROUNDBENCH_EMPTY_PROBE(Fistp64)
ROUNDBENCH_EMPTY_PROBE(Fisttp16)
ROUNDBENCH_EMPTY_PROBE(Fisttp32)
ROUNDBENCH_EMPTY_PROBE(Fisttp64)
ROUNDBENCH_EMPTY_PROBE(Frndint)
ROUNDBENCH_EMPTY_PROBE(Fbstp)
void X87ProbeFullSingle(TX87Probe*);
void X87ProbeFullDouble(TX87Probe*);
void X87ProbeFullExtended(TX87Probe*);
// FILD and FBLD read memory formats of their own, so these routines go by operation, while the
// three above go by the width FLD reads.
void X87ProbeFullFild16(TX87Probe*);
void X87ProbeFullFild32(TX87Probe*);
void X87ProbeFullFild64(TX87Probe*);
void X87ProbeFullFbld(TX87Probe*);
ROUNDBENCH_PROBES(Double)
ROUNDBENCH_PROBES(Extended)

#define ROUNDBENCH_BATCHES(width)             \
  void X87Batch##width##Fist16(TX87Batch*);   \
  void X87Batch##width##Fist32(TX87Batch*);   \
  void X87Batch##width##Fistp16(TX87Batch*);  \
  void X87Batch##width##Fistp32(TX87Batch*);  \
  void X87Batch##width##Fistp64(TX87Batch*);  \
  void X87Batch##width##Fisttp16(TX87Batch*); \
  void X87Batch##width##Fisttp32(TX87Batch*); \
  void X87Batch##width##Fisttp64(TX87Batch*); \
  void X87Batch##width##Frndint(TX87Batch*);  \
  void X87Batch##width##Fld(TX87Batch*);      \
  void X87Batch##width##Fbstp(TX87Batch*);    \
  void X87Batch##width##Fild16(TX87Batch*);   \
  void X87Batch##width##Fild32(TX87Batch*);   \
  void X87Batch##width##Fild64(TX87Batch*);   \
  void X87Batch##width##Fbld(TX87Batch*);
ROUNDBENCH_BATCHES(Single)
ROUNDBENCH_BATCHES(Double)
ROUNDBENCH_BATCHES(Extended)
}

namespace {

// Keeps a routine together with the addresses inside it, so that one lookup cell yields a matching
// set. A cell for an empty-register probe has a null load address, and a cell for an operation
// without such a probe is null throughout.
struct TProbeEntry {
  TX87ProbeFunction probe;
  const void* wait;
  const void* load;
  const void* operation;
};

// The order of the pasted names must follow the fields of TProbeEntry: the three addresses share
// one type, so a swapped pair would still compile.
#define ROUNDBENCH_PROBE_ENTRY(width, operation)                                                    \
  {                                                                                                 \
    X87Probe##width##operation, X87Probe##width##operation##Wait, X87Probe##width##operation##Load, \
        X87Probe##width##operation##Op                                                              \
  }
// In the order of AllX87Operations.
#define ROUNDBENCH_PROBE_ROW(width)                                                       \
  {                                                                                       \
    ROUNDBENCH_PROBE_ENTRY(width, Fist16), ROUNDBENCH_PROBE_ENTRY(width, Fist32),         \
        ROUNDBENCH_PROBE_ENTRY(width, Fistp16), ROUNDBENCH_PROBE_ENTRY(width, Fistp32),   \
        ROUNDBENCH_PROBE_ENTRY(width, Fistp64), ROUNDBENCH_PROBE_ENTRY(width, Fisttp16),  \
        ROUNDBENCH_PROBE_ENTRY(width, Fisttp32), ROUNDBENCH_PROBE_ENTRY(width, Fisttp64), \
        ROUNDBENCH_PROBE_ENTRY(width, Frndint), ROUNDBENCH_PROBE_ENTRY(width, Fld),       \
        ROUNDBENCH_PROBE_ENTRY(width, Fbstp), ROUNDBENCH_PROBE_ENTRY(width, Fild16),      \
        ROUNDBENCH_PROBE_ENTRY(width, Fild32), ROUNDBENCH_PROBE_ENTRY(width, Fild64),     \
        ROUNDBENCH_PROBE_ENTRY(width, Fbld)                                               \
  }

// The first index is RowOf's result, the second the enumerator's value: Double with Fistp32, the
// fourth entry of its row, is Probes[1][3]. An entry too many does not compile, but one too few
// would leave null pointers at the end of the row.
const TProbeEntry Probes[3][AllX87Operations.size()] = {ROUNDBENCH_PROBE_ROW(Extended), ROUNDBENCH_PROBE_ROW(Double),
                                                        ROUNDBENCH_PROBE_ROW(Single)};

// The null stands in the load's place, since these probes have no load label.
#define ROUNDBENCH_EMPTY_ENTRY(operation) \
  { X87ProbeEmpty##operation, X87ProbeEmpty##operation##Wait, nullptr, X87ProbeEmpty##operation##Op }
// In the order of AllX87Operations; the loads, which read no register, have none.
const TProbeEntry EmptyProbes[AllX87Operations.size()] = {
    ROUNDBENCH_EMPTY_ENTRY(Fist16),       ROUNDBENCH_EMPTY_ENTRY(Fist32),       ROUNDBENCH_EMPTY_ENTRY(Fistp16),
    ROUNDBENCH_EMPTY_ENTRY(Fistp32),      ROUNDBENCH_EMPTY_ENTRY(Fistp64),      ROUNDBENCH_EMPTY_ENTRY(Fisttp16),
    ROUNDBENCH_EMPTY_ENTRY(Fisttp32),     ROUNDBENCH_EMPTY_ENTRY(Fisttp64),     ROUNDBENCH_EMPTY_ENTRY(Frndint),
    {nullptr, nullptr, nullptr, nullptr}, ROUNDBENCH_EMPTY_ENTRY(Fbstp),        {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr}};

#define ROUNDBENCH_BATCH_ROW(width)                                                                                \
  {                                                                                                                \
    X87Batch##width##Fist16, X87Batch##width##Fist32, X87Batch##width##Fistp16, X87Batch##width##Fistp32,          \
        X87Batch##width##Fistp64, X87Batch##width##Fisttp16, X87Batch##width##Fisttp32, X87Batch##width##Fisttp64, \
        X87Batch##width##Frndint, X87Batch##width##Fld, X87Batch##width##Fbstp, X87Batch##width##Fild16,           \
        X87Batch##width##Fild32, X87Batch##width##Fild64, X87Batch##width##Fbld                                    \
  }

// The rows stand in the same order as those of Probes, so RowOf serves both tables.
const TX87BatchFunction Batches[3][AllX87Operations.size()] = {
    ROUNDBENCH_BATCH_ROW(Extended), ROUNDBENCH_BATCH_ROW(Double), ROUNDBENCH_BATCH_ROW(Single)};

// The numbers repeat the order of the table initialisers: Extended 0, Double 1, Single 2.
// Reordering the rows means changing this too.
std::size_t RowOf(TSweepWidth width) {
  return width == TSweepWidth::Extended ? 0 : width == TSweepWidth::Double ? 1 : 2;
}

// The reference is to a cell of a constant table, so it stays valid for the whole run.
const TProbeEntry& EntryOf(TSweepWidth width, TX87Operation operation) {
  return Probes[RowOf(width)][static_cast<std::size_t>(operation)];
}

}  // namespace

TX87ProbeFunction ProbeFunction(TSweepWidth width, TX87Operation operation) { return EntryOf(width, operation).probe; }

const void* ProbeWaitAddress(TSweepWidth width, TX87Operation operation) { return EntryOf(width, operation).wait; }
const void* ProbeLoadAddress(TSweepWidth width, TX87Operation operation) { return EntryOf(width, operation).load; }
const void* ProbeOperationAddress(TSweepWidth width, TX87Operation operation) {
  return EntryOf(width, operation).operation;
}

TX87BatchFunction BatchFunction(TSweepWidth width, TX87Operation operation) {
  return Batches[RowOf(width)][static_cast<std::size_t>(operation)];
}

// Null for Fld, the three Fild operations and Fbld, whose cells are empty, so a caller checks the
// result before calling it. The two address lookups below return null for the same operations.
TX87ProbeFunction EmptyProbeFunction(TX87Operation operation) {
  return EmptyProbes[static_cast<std::size_t>(operation)].probe;
}
const void* EmptyProbeWaitAddress(TX87Operation operation) {
  return EmptyProbes[static_cast<std::size_t>(operation)].wait;
}
const void* EmptyProbeOperationAddress(TX87Operation operation) {
  return EmptyProbes[static_cast<std::size_t>(operation)].operation;
}

// The width counts only for operations outside the four cases: Fild32 with Double gives
// X87ProbeFullFild32, while Fld with Double gives X87ProbeFullDouble.
TX87ProbeFunction FullProbeFunction(TX87Operation operation, TSweepWidth width) {
  switch (operation) {
    case TX87Operation::Fild16:
      return X87ProbeFullFild16;
    case TX87Operation::Fild32:
      return X87ProbeFullFild32;
    case TX87Operation::Fild64:
      return X87ProbeFullFild64;
    case TX87Operation::Fbld:
      return X87ProbeFullFbld;
    // Whatever is not an integer or BCD load falls through to the FLD routine of the width, stores
    // included, so a null result never marks an operation as unsuitable here.
    default:
      break;
  }
  return width == TSweepWidth::Extended ? X87ProbeFullExtended
         : width == TSweepWidth::Double ? X87ProbeFullDouble
                                        : X87ProbeFullSingle;
}
