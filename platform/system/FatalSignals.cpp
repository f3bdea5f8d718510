/*
 * Turns a fatal signal into a short text report made with plain descriptor writes, then lets the
 * signal end the process. InstallFatalSignalHandlers must run first: it fills the static paths and
 * registers the spare stack before it sets the handlers, so OnFatalSignal finds its data ready.
 * The handler gives the report file, then stderr, to WriteReport, which sends its text through Put
 * and PutNumber from literals, static buffers and the stack.
 */
#include "platform/system/FatalSignals.h"

#include "platform/UniqueFd.h"
#include "platform/system/CrashReporter.h"
#include "platform/system/FileVersion.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything the handler needs is prepared beforehand: it may not allocate.
char reportPath[4096];
char programPath[4096];
// A stack overflow leaves no room on the ordinary stack, so the handler runs on this one.
alignas(16) char alternateStack[64 * 1024];
const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Set by the first report and not cleared. Only the signal being handled has been reset, so a
// different fatal signal raised during the report enters the handler again and goes straight to
// raise.
volatile sig_atomic_t reporting = 0;

void Put(int fd, const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Decimal digits of value, at least width of them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): descriptor first, as write()
void PutNumber(int fd, long long value, int width = 1)
{
    // Digits are gathered from the lowest up and copied out reversed: 7 at width 2 gives '7', '0'
    // and then "07". Twenty digits hold any 64-bit value, so sign, digits and terminator fit in 24
    // bytes.
    char digits[24];
    int count = 0;
    bool negative = value < 0;
    // Negating as unsigned keeps the lowest long long, which has no positive counterpart, well
    // defined.
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0 && count < 20);
    while (count < width && count < 20)
        digits[count++] = '0';
    char text[24];
    int length = 0;
    if (negative)
        text[length++] = '-';
    while (count > 0)
        text[length++] = digits[--count];
    text[length] = '\0';
    Put(fd, text);
}

// UTC date and time from the clock, without the C library's time zone code.
void PutUtcTime(int fd)
{
    auto seconds = static_cast<long long>(std::time(nullptr));
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    // Civil date from a day count (Howard Hinnant's algorithm).
    days += 719468;
    // After the shift, day 0 is 1 March of year 0, which puts the leap day last in its year. Day
    // 11016 becomes 730484: era 4, dayOfEra 146096, yearOfEra 399, dayOfYear 365, monthIndex 11,
    // so 29/02/2000.
    long long era = days / 146097;
    long long dayOfEra = days - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long monthIndex = (5 * dayOfYear + 2) / 153;
    long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    PutNumber(fd, day, 2);
    Put(fd, "/");
    PutNumber(fd, month, 2);
    Put(fd, "/");
    PutNumber(fd, year, 4);
    Put(fd, " ");
    PutNumber(fd, secondOfDay / 3600, 2);
    Put(fd, ":");
    PutNumber(fd, secondOfDay / 60 % 60, 2);
    Put(fd, ":");
    PutNumber(fd, secondOfDay % 60, 2);
    Put(fd, " UTC");
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (acceso a memoria no válido)";
    case SIGBUS:
        return "SIGBUS (error de bus)";
    case SIGFPE:
        return "SIGFPE (error aritmético)";
    case SIGILL:
        return "SIGILL (instrucción no válida)";
    case SIGABRT:
        return "SIGABRT (el programa se ha abortado)";
    default:
        return "desconocida";
    }
}

void WriteReport(int fd, int signal)
{
    Put(fd, "Informe de error\nFecha: ");
    PutUtcTime(fd);
    Put(fd, "\nPrograma: ");
    Put(fd, programPath);
    Put(fd, "\nProceso: ");
    PutNumber(fd, ::getpid());
    Put(fd, "\nOrigen: señal ");
    PutNumber(fd, signal);
    Put(fd, " ");
    Put(fd, SignalName(signal));
    Put(fd, "\nPila de llamadas:\n");
    // Keeps at most 64 frames. backtrace_symbols_fd writes straight to the descriptor, where
    // backtrace_symbols would allocate its text.
    void* frames[64];
    int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    Put(fd, "\n");
}

void OnFatalSignal(int signal, siginfo_t*, void*)
{
    // The handler was reset on entry (SA_RESETHAND); a fault inside the report
    // itself ends the process with the default action.
    if (!reporting) {
        reporting = 1;
        if (reportPath[0] != '\0') {
            const UniqueFd report(::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
            if (report.Valid())
                WriteReport(report.Get(), signal);
        }
        Put(STDERR_FILENO, "\n");
        WriteReport(STDERR_FILENO, signal);
    }
    // Delivered with the default action as soon as the handler returns.
    ::raise(signal);
}

void CopyText(char* target, std::size_t size, const std::string& text)
{
    // Longer text is cut to leave room for the terminator: 5000 bytes into 4096 keep 4095. The
    // size must be at least 1, or size - 1 wraps.
    std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

} // namespace

void InstallFatalSignalHandlers()
{
    CopyText(reportPath, sizeof reportPath, CrashSettings().ReportFile);
    CopyText(programPath, sizeof programPath, ProgramFilePath());
    // The first call loads the unwinder, which allocates; do it now.
    void* frames[4];
    ::backtrace(frames, 4);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    // With an empty mask only the signal being handled is blocked, so the final raise stays
    // pending until the handler returns.
    sigemptyset(&action.sa_mask);
    for (int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
}
