/*
 * A bounded byte queue guarded by Lock: Write copies bytes in and Read takes them out, each under
 * the lock, while two events let one side sleep until the other acts. Positions only grow, and a
 * byte's slot is its position modulo the size, so the free room is ReadPos + size - WritePos.
 */
#include "setup/services/ring_buffer.h"

#include <algorithm>
#include <cstring>

// A size below 1 becomes 1, so the modulo in Write and Read never divides by zero.
RINGBUFFER::RINGBUFFER(int size) : Data(static_cast<std::size_t>(std::max(size, 1))) {}

int RINGBUFFER::Write(const char* data, int length, const std::atomic<bool>* abandon) {
    const long long size = static_cast<long long>(Data.size());
    int written = 0;
    while (written < length) {
        Lock.Obtain(-1);
        const long long room = ReadPos + size - WritePos;
        if (room <= 0) {
            // Reset while the lock is still held, so a Post from a Read that frees room afterwards
            // is not lost; the 100 ms wait also lets abandon be checked again.
            RoomAvailable.Reset();
            Lock.Release();
            if (abandon != nullptr && abandon->load()) break;
            RoomAvailable.Wait(100);
            continue;
        }
        int piece = static_cast<int>(std::min<long long>(room, length - written));
        while (piece > 0) {
            // Each piece is split at the end of the array: with size 8, WritePos 6 and 5 bytes, 2
            // go to slots 6 and 7 and 3 to slots 0 to 2.
            const long long at = WritePos % size;
            const int run = static_cast<int>(std::min<long long>(piece, size - at));
            std::memcpy(Data.data() + at, data + written, static_cast<std::size_t>(run));
            WritePos += run;
            written += run;
            piece -= run;
        }
        DataAvailable.Post();
        Lock.Release();
    }
    return written;
}

int RINGBUFFER::Read(char* buffer, int wanted, int waitMs, const char* stopChars, bool* stopped) {
    *stopped = false;
    if (wanted <= 0) return 0;
    if (waitMs > 0) DataAvailable.Wait(waitMs);
    const long long size = static_cast<long long>(Data.size());
    Lock.Obtain(-1);
    int count = 0;
    while (count < wanted && ReadPos < WritePos) {
        const char c = Data[static_cast<std::size_t>(ReadPos % size)];
        ++ReadPos;
        buffer[count++] = c;
        // c != 0 is needed because strchr also finds the terminating NUL, which would make every
        // zero byte a stop character.
        if (stopChars != nullptr && c != 0 && std::strchr(stopChars, c) != nullptr) {
            *stopped = true;
            break;
        }
    }
    // Once the queue is empty, both positions go back to 0 and the data event is reset, so the
    // next Read with a wait sleeps until a Write posts it.
    if (ReadPos == WritePos) {
        ReadPos = WritePos = 0;
        DataAvailable.Reset();
    }
    if (count > 0) RoomAvailable.Post();
    Lock.Release();
    return count;
}

int RINGBUFFER::Available() {
    Lock.Obtain(-1);
    const int n = static_cast<int>(WritePos - ReadPos);
    Lock.Release();
    return n;
}

void RINGBUFFER::Clear() {
    Lock.Obtain(-1);
    // RoomAvailable is not posted here; a writer waiting for room sees it when its 100 ms wait
    // ends.
    ReadPos = WritePos = 0;
    DataAvailable.Reset();
    Lock.Release();
}
