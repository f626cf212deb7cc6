// How busy the rest of the machine was while a run measured. A ratio of two routines measured in
// the same round is free of the machine's speed, but not of what other work does to a core it
// shares: a busy sibling hyperthread, or another virtual machine on the host's cores, changes
// what one instruction costs against another, in every process at once, so no spread between a
// run's processes shows it. The kernel's count of every CPU's time is the one sign a run has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The machine's CPU time so far, in clock ticks summed over its CPUs: busy (user, nice, system,
// interrupts, and time the hypervisor gave to others) and all of it (busy, idle, waiting for I/O).
struct TMachineCpuTime {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

// Of the text of /proc/stat (its first line, "cpu  user nice system idle iowait irq softirq
// steal ..."); none when that line is not there or not numbers.
std::optional<TMachineCpuTime> MachineCpuTimeOf(const std::string& procStat);
// Of this machine's /proc/stat; none where it cannot be read.
std::optional<TMachineCpuTime> MachineCpuTime();

// Between two readings on a machine of `cpus` CPUs, the share of the other CPUs' time that was
// busy, the run's own `ownCpus` taken out (0 to 1); none when no time passed between them.
std::optional<double> OtherCpusBusy(const TMachineCpuTime& before, const TMachineCpuTime& after, int cpus,
                                    double ownCpus = 1);

// From this share on the run says that the machine was busy.
inline constexpr double BusyMachineShare = 0.5;
// Whether a run that read `otherCpusBusy` (none where it could not) met a busy machine.
inline bool MachineWasBusy(std::optional<double> otherCpusBusy) {
  return otherCpusBusy && *otherCpusBusy >= BusyMachineShare;
}
