// What a signal that ends the program (SIGINT, SIGTERM, SIGHUP, SIGPIPE: Ctrl-C, kill, a closed
// terminal, a reader gone) must undo before it takes its default course: the named temporary
// files of outputs not yet put in place are removed, and the processes of an isolated run (its
// child's group and every process the routine started, also those that left the group) are
// killed. One handler does all of it, whatever was armed first, so that arming one never
// replaces the other.
//
// The handler is installed for a signal only while the program leaves that signal at its
// default: one the program ignores (nohup's SIGHUP) stays ignored, one it handles itself stays
// its own. Once installed it stays, and masks every ending signal while it works, so that a
// second signal (Ctrl-C twice, timeout's signal to the program and then to its group) waits
// until everything is undone. Everything it reads lies in fixed tables, and it calls only
// async-signal-safe functions.
#pragma once

#include <string>

#include <sys/types.h>

// Removes PATH when an ending signal arrives, until disarmed. Returns the slot to disarm, or -1
// when the table is full or PATH too long (then the file is left behind by a signal).
int ArmTemporaryFileRemoval(const std::string& path);
void DisarmTemporaryFileRemoval(int slot);

// Kills the process group GROUP and every descendant of this process when an ending signal
// arrives, until disarmed. One run at a time: arming again replaces the group.
void ArmRunEnd(pid_t group);
void DisarmRunEnd();

// In a child process just made by fork(): nothing of the parent's is undone by the child's
// signals (the parent removes its own files and ends its own runs).
void ForgetEndingCleanupInChild();

// Kills every descendant of this process that is not in `keep` (children it had before a run),
// reaping them, until none is left; the caller must be their subreaper
// (PR_SET_CHILD_SUBREAPER) so that the orphans of a routine's processes come back to it. True
// when it found one.
bool KillDescendantsExcept(const pid_t* keep, int keepCount);

// The children this process has now, up to `capacity` of them into `children`; returns how many.
int CurrentChildren(pid_t* children, int capacity);
