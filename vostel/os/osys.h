// OSYS: the operating-system services of the library as static members — files and folder trees,
// the clock and dates, unique identifiers, threads, error texts, special folders, user and
// computer names, start-up entries, shortcuts, program start, shutdown and the Scroll Lock lamp.
#pragma once

#include "platform/win_types.h"
#include "vostel/core/string.h"

class STRINGARRAY;

// The block CreateThread3 hands to its thread, which owns it and frees it with std::free.
// Words are as wide as the arguments, so that pointers passed through them survive.
struct THREADPARAM3 {
    unsigned long Marker;  // kThreadParamMarker
    unsigned long A;
    unsigned long B;
};
inline constexpr unsigned long kThreadParamMarker = 0xFFEEDDCCul;

class OSYS {
public:
    // Files and folders.
    static int FileExists(const char* path);
    static int FileIsDirectory(const char* path);
    static STRING JustPath(STRING path);
    static STRING JustFile(STRING path);
    static STRING PathAndFile(const char* dir, const char* file);
    static void* Win32fopen(const char* path, const char* mode, unsigned long share, unsigned long flags);
    static STRING GetFileTime(const char* path);  // last write, UTC; null when unknown
    static STRING DirFromFile(const char* path);
    static int CreateDirectoryPath(const char* path);
    static STRING GetCurrentDir();
    static int SetCurrentDir(const char* dir);
    // Files matching mask below dir (full paths, each folder after its contents); the count.
    static int ListFiles(const char* dir, const char* mask, STRINGARRAY* out, int recursive);
    // Neither follows a symbolic link: links are copied as links and removed as links.
    static int TreeCopy(const char* from, const char* to, const char* mask, int recursive, int failIfExists);
    static int TreeDel(const char* dir, const char* mask, int recursive);
    static void WakeupHarddisk(const char* dir);
    // 1 if the library can be loaded (it is loaded and freed again).
    static int TestDLL(const char* name);

    // Time and date.
    static unsigned long GetLTime();
    static unsigned long RelTime(int reset);
    static STRING CurrentDate();
    static STRING CurrentTime();
    static STRING CurrentDateLocalized();
    static STRING CurrentDateLocalizedLong();
    static STRING CurrentTimeLocalized();
    static STRING DateTimeFromLtime(unsigned long t);
    static STRING DateTimeFromLtimeLocalized(unsigned long t);
    static STRING DateTimeFromLtimeLocalizedSmart(unsigned long t);
    // when ("2004-02-28  23:00:00") moved by delta's days, hours, minutes and seconds times
    // factor; null when when is no valid date and time.
    static STRING DateTimeArithmetic(const char* when, const SYSTEMTIME& delta, int factor);

    // Identifiers, threads, errors.
    static unsigned long GetUniqueId();
    static unsigned long long GetUniqueId64();
    static void* CreateThread(void (*fn)(unsigned long), unsigned long param);
    static void* CreateThread2(int (*fn)(unsigned long), unsigned long param);
    static void* CreateThread3(int (*fn)(unsigned long), unsigned long a, unsigned long b);
    // Waits for the thread; timeoutMs 0 or below waits without limit. 1 (and the handle closed)
    // when it ended.
    static int WaitThread(void* thread, int timeoutMs);
    static int GetCurrentThreadId();
    static void Sleep(int ms);
    static unsigned long GetLastError();
    static STRING GetLastErrorString(unsigned long code);  // -4711: the current last error

    // System information and the shell.
    static int GetOSType();
    static STRING GetWin32SystemPath(int folder);
    static STRING GetCurrentUserName();
    static STRING ComputerName();
    static STRING GetExeFileName();
    // String resource id of the module inst (HINSTANCE_APPRES: the application's resource module),
    // at most 255 characters; "<STR-ERR>" when there is no such string.
    static STRING GetStringFromResource(unsigned long id, HINSTANCE inst);
    static int AutoRun(const char* name, const char* command);
    static int CreateShellLink(const char* linkFile, const char* target, const char* args,
                               const char* workDir, const char* description, const char* iconFile,
                               int iconIndex);
    static int CreateShellLinkUrl(const char* urlFile, const char* url, const char* reserved);
    static void SystemShutdown(int reboot);
    static void ControlScrollLockLed(int mode);

    // Starts a program: a leading "*" on path hides it; with args the command line is the quoted
    // path and the arguments. Waiting, the result is its exit code; else 0 once it runs. -1 when
    // it cannot be started. title names a console, which there is none of here.
    static int StartProgram(const char* path, const char* args, const char* workDir, const char* title,
                            int wait);
    // Opens a document, folder or address with the desktop's handler; 1 when handed over.
    static int ShellOpen(const char* file, const char* workDir);
};
