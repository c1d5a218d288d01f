// Messages and the per-thread queues. SendMessage to a window of the calling thread runs its
// procedure at once; to a window of another thread it waits until that thread takes the message
// (while waiting, the sender serves messages sent to itself, so two threads sending to each other
// cannot deadlock). Posted messages, timers and WM_QUIT come out of the owning thread's queue
// through GetMessage/PeekMessage. A message for a destroyed window, or for a thread that has
// ended, is refused with a report and never waits.
#pragma once

#include "platform/winsys/win_constants.h"
#include "platform/winsys/win_defs.h"

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessage, but gives up after timeoutMs (0 on timeout or failure, result in *result).
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result);
// hwnd null: a thread message for the calling thread.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Waits for the next message (serving sent messages meanwhile); FALSE on WM_QUIT, -1 on bad
// arguments. hwnd filters to one window (and its children), the range to message numbers.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);  // WM_KEYDOWN of a character key posts its WM_CHAR
LRESULT DispatchMessage(const MSG* msg);
BOOL WaitMessage();
// Waits up to timeoutMs (INFINITE allowed) for input in the calling thread's queue, serving sent
// messages meanwhile: WAIT_OBJECT_0 when a message is there, WAIT_TIMEOUT otherwise.
DWORD MsgWaitForInput(DWORD timeoutMs);
// Whether the calling thread is inside a message sent by another thread (ISMEX_* for the Ex form).
BOOL InSendMessage();
DWORD InSendMessageEx(LPVOID reserved);
BOOL ReplyMessage(LRESULT result);
DWORD GetQueueStatus(UINT flags);
LONG GetMessageTime();

// Timers: WM_TIMER to hwnd (or the thread when hwnd is null, with a new id) every elapseMs.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace winsys {
// Whether the procedure now running for (hwnd, msg, wParam, lParam) was called by DispatchMessage
// for a posted message (rather than by a send); answers true once per dispatch. Recording window
// procedures in tests tell sent from posted messages with it.
bool TakeDispatchedPosted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}  // namespace winsys

// A message number no other name shares, for a name (0xC000 and above).
UINT RegisterWindowMessage(LPCSTR name);
