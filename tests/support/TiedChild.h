// Processes a test starts end with the test program, however it ends (a
// crash, SIGKILL): each asks for SIGKILL at its parent's death before it runs
// anything. The program's own starts (Process, Shell) stay as they are: an
// installer the program starts must outlive it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// In a child between fork and exec: asks for SIGKILL at parent's death;
// false when parent is already gone. Async-signal-safe.
bool TieToParent(pid_t parent);

// Where the child's standard output and error go; -1 keeps the test's own.
struct ChildOutput {
    int Stdout = -1;
    int Stderr = -1;
};

// Starts args[0] (looked up in PATH when it has no slash) with args and env
// (the test's own environment when null), tied to this process; its pid, or
// -1 when it could not fork. A program that cannot start exits with 127.
pid_t StartTiedChild(const std::vector<std::string>& args, const std::vector<std::string>* env = nullptr,
                     ChildOutput output = {});
