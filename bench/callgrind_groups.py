#!/usr/bin/env python3
"""Instructions per bar of the plug-in by group, from a callgrind run with --dump-instr=yes.

    bench/callgrind_groups.py CALLGRIND_OUT BUILD/plugin/ASI.so BARS

The plug-in's instructions are counted at their innermost source line (llvm-addr2line on a build
with debug information that valgrind can read: `cmake --preset bench -B build/bench-g
-DCMAKE_CXX_FLAGS=-gdwarf-4`), the host library's and the C library's by function. The groups are
those of the benchmarks README. Example:

    valgrind --tool=callgrind --callgrind-out-file=cg.out --dump-instr=yes --collect-atstart=no \
      --toggle-collect=MeasuredExecute build/bench-g/bench/asi_instructions full-filled 100000
    bench/callgrind_groups.py cg.out build/bench-g/plugin/ASI.so 100000
"""
# instructions mapped to their innermost source line with llvm-addr2line, the rest by function.
import collections
import re
import shutil
import subprocess
import sys

if len(sys.argv) != 4:
    sys.exit(__doc__)
ADDR2LINE = next((n for n in ('llvm-addr2line', 'llvm-addr2line-19', 'addr2line') if shutil.which(n)), None)
if ADDR2LINE is None:
    sys.exit('callgrind_groups.py: no addr2line found (Debian: llvm or binutils)')
cg, so, bars = sys.argv[1], sys.argv[2], int(sys.argv[3])
names = {'ob': {}, 'fl': {}, 'fn': {}}
ob = fn = None
costs = collections.Counter()     # (object, function) -> Ir
plugin = collections.Counter()    # address in the plug-in -> Ir
pos = 0
skip = False
def name(kind, text):
    m = re.match(r'\((\d+)\)(?: (.*))?', text)
    if m.group(2): names[kind][m.group(1)] = m.group(2)
    return names[kind].get(m.group(1), '?')
for line in open(cg):
    line = line.rstrip('\n')
    if line.startswith('ob='): ob = name('ob', line[3:]); continue
    if line.startswith('fn='): fn = name('fn', line[3:]); continue
    if line.startswith(('cob=', 'cfn=', 'cfi=', 'cfl=')):
        kind = line[1:3] if line[1:3] in ('ob', 'fn') else 'fl'
        name(kind, line.split('=', 1)[1]); continue
    if line.startswith(('fl=', 'fi=', 'fe=')): name('fl', line[3:]); continue
    if line.startswith('calls='): skip = True; continue
    m = re.match(r'^(0x[0-9a-f]+|[+-]\d+|\*)\s+(?:\S+)\s+(\d+)', line)
    if not m: continue
    p = m.group(1)
    if p.startswith('0x'): pos = int(p, 16)
    elif p != '*': pos += int(p)
    if skip: skip = False; continue
    ir = int(m.group(2))
    costs[(ob, fn)] += ir
    if ob and ob.endswith('ASI.so'): plugin[pos] += ir
addrs = sorted(plugin)
out = subprocess.run([ADDR2LINE, '-e', so, '-a'] + [hex(a) for a in addrs], capture_output=True, text=True).stdout.split('\n')
where = {}
i = 0
while i < len(out) - 1:
    if out[i].startswith('0x'):
        where[int(out[i], 16)] = out[i + 1]; i += 2
    else: i += 1
def group_of(loc):
    f = loc.rsplit(':', 2)[0]
    base = f.rsplit('/', 1)[-1]
    if base in ('ShiftedBar.h', 'HostCallAdapters.h', 'HostCallAdapters.cpp', 'Lookback.h'): return 'plug-in: adapters (cast, GetBaseData calls, CurBar, DataIndex, deficit)'
    if base in ('InstancePath.h', 'basic_string.tcc'): return 'plug-in: building key strings'
    if base in ('SeriesVar.h', 'SeriesVar.cpp', 'RegistryEntry.h', 'HasElement.h', 'stl_tree.h', 'stl_function.h', 'char_traits.h', 'basic_string.h', 'stl_map.h', 'string_view', 'compare', 'stl_vector.h', 'stl_iterator.h', 'new_allocator.h', 'alloc_traits.h', 'stl_algobase.h', 'vector.tcc', 'PrimaryBarCount.cpp'): return 'plug-in: series (lookup without memcmp, construction, reads, assigns)'
    if base == 'KeyCompare.h': return 'registry lookups: key comparisons (the C library\'s memcmp, or the registry\'s inline comparator)'
    if base in ('ASIBody.cpp', 'CumSum.cpp', 'CumSum.h', 'TolerantCompare.h'): return 'plug-in: formula (arithmetic, comparisons, spills)'
    if base in ('Execute.cpp', 'PrimaryStream.h'): return 'plug-in: bar loop'
    return 'plug-in, other (' + base + ')'
groups = collections.Counter()
for a, ir in plugin.items(): groups[group_of(where.get(a, '?'))] += ir
for (o, f), ir in costs.items():
    if o and o.endswith('ASI.so'): continue
    if 'GetBaseData' in f: g = 'stand-in host: GetBaseData'
    elif 'PlotNumeric' in f or 'PlotOf' in f or 'FoundPlot' in f: g = 'stand-in host: PlotNumeric'
    elif 'CSystemFuncs::' in f or '::Price(' in f or 'PriceFromStreams' in f: g = 'stand-in host: prices, Abs, IIF, CurrentBar, BarCheckout'
    elif 'dynamic_cast' in f or 'dyncast' in f: g = "C++ runtime: the checked down-cast (GCC's __dynamic_cast)"
    elif 'memcmp' in f or 'bcmp' in f: g = "registry lookups: key comparisons (the C library's memcmp, or the registry's inline comparator)"
    elif 'memcpy' in f or 'memset' in f: g = 'plug-in: building key strings'
    else: g = 'other: ' + f
    groups[g] += ir
total = sum(groups.values())
for g, ir in sorted(groups.items(), key=lambda x: -x[1]):
    if ir / bars < 0.5:
        continue
    print(f'| {g} | {ir / bars:.0f} |')
print(f'| total | {total / bars:.0f} |')
