// DYNARRAY<T>: the library's growable array of heap-held objects. The array owns a copy of every
// item it stores, keeps them as pointers (growth, insertion and sorting move pointers only) and
// guards every member with its own recursive lock, so single calls are atomic across threads.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "vostel/os/assert.h"
#include "vostel/os/fastmutex.h"
#include "vostel/os/mutexsem.h"

namespace halvo::detail {

inline constexpr const char* kDynarrayTag = "dynarray";

// Holds a DYNARRAY's lock for one member call; a lock that could not be made is skipped.
class ArrayGuard {
public:
    explicit ArrayGuard(MUTEXSEM* lock) : lock_(lock) {
        if (lock_ != nullptr) lock_->Obtain(-1);
    }
    ~ArrayGuard() {
        if (lock_ != nullptr) lock_->Release();
    }
    ArrayGuard(const ArrayGuard&) = delete;
    ArrayGuard& operator=(const ArrayGuard&) = delete;

private:
    MUTEXSEM* lock_;
};

// Reports a failed index check with a detail of one or two numbers; returns ok.
inline bool CheckIndex(bool ok, const char* condition, int line, const char* fmt, int a, int b = 0) {
    if (!ok) {
        char info[48];
        std::snprintf(info, sizeof info, fmt, a, b);
        AssertMsg(0, condition, kDynarrayTag, line, info, 0);
    }
    return ok;
}

}  // namespace halvo::detail

template <class T>
class DYNARRAY {
public:
    explicit DYNARRAY(int maxItems = 128, int expandSize = 64) : ExpandSize(expandSize) {
        MakeLock();
        MaxItems = maxItems > 0 ? maxItems : 0;
        ppItems = NewSlots(MaxItems);
        if (ppItems == nullptr) MaxItems = 0;
    }

    DYNARRAY(const DYNARRAY& other) {
        MakeLock();
        halvo::detail::ArrayGuard guard(other.pLock);
        ExpandSize = other.ExpandSize;
        MaxItems = other.MaxItems;
        ppItems = NewSlots(MaxItems);
        if (ppItems == nullptr) {
            MaxItems = 0;
            return;
        }
        for (; ItemCount < other.ItemCount; ++ItemCount)
            ppItems[ItemCount] = new T(*other.ppItems[ItemCount]);
    }

    DYNARRAY& operator=(const DYNARRAY& other) {
        if (&other == this) return *this;
        // Copy under the other array's lock, then swap in under ours: never both locks at once,
        // so a = b and b = a on two threads cannot deadlock.
        std::vector<T*> copies;
        int otherMax = 0, otherExpand = 0;
        {
            halvo::detail::ArrayGuard guard(other.pLock);
            copies.reserve(static_cast<std::size_t>(other.ItemCount));
            for (int i = 0; i < other.ItemCount; ++i) copies.push_back(new T(*other.ppItems[i]));
            otherMax = other.MaxItems;
            otherExpand = other.ExpandSize;
        }
        halvo::detail::ArrayGuard guard(pLock);
        DestroyItems();
        if (otherMax != MaxItems) {
            T** slots = NewSlots(otherMax);
            if (slots == nullptr) {
                for (T* p : copies) delete p;
                return *this;
            }
            delete[] ppItems;
            ppItems = slots;
            MaxItems = otherMax;
        }
        ExpandSize = otherExpand;
        for (T* p : copies) ppItems[ItemCount++] = p;
        return *this;
    }

    virtual ~DYNARRAY() {
        DestroyItems();
        delete[] ppItems;
        delete pLock;
    }

    // The template cannot order items; subclasses that sort override this.
    virtual int CompareItems(const T* /*a*/, const T* /*b*/, unsigned long /*flags*/) {
        AssertMsg(0, "FALSE", halvo::detail::kDynarrayTag, __LINE__, nullptr, 0);
        return 0;
    }

    // Item i. An index outside the items is reported and yields a default object, fresh for
    // every such access, so a bad index never reaches an empty slot.
    T& operator[](int i) const {
        halvo::detail::ArrayGuard guard(pLock);
        using halvo::detail::CheckIndex;
        if (CheckIndex(i >= 0 && i < MaxItems, "i>=0 && i<this->MaxItems", __LINE__, "i==%d", i) &&
            CheckIndex(i < ItemCount, "i<this->ItemCount", __LINE__, "i==%d", i))
            return *ppItems[i];
        thread_local T fallback;
        fallback = T();
        return fallback;
    }

    int NumItems() const {
        halvo::detail::ArrayGuard guard(pLock);
        return ItemCount;
    }

    void InsertItem(int pos, const T& item) {
        halvo::detail::ArrayGuard guard(pLock);
        if (!halvo::detail::CheckIndex(pos >= 0 && pos <= ItemCount, "pos>=0 && pos<=this->ItemCount",
                                       __LINE__, "%d/%d", pos, ItemCount))
            return;
        T* copy = new T(item);
        if (!InsertOwned(pos, &copy, 1)) delete copy;
    }

    void AppendItem(const T& item) {
        halvo::detail::ArrayGuard guard(pLock);
        InsertItem(ItemCount, item);
    }

    void Append(const DYNARRAY& other) {
        if (&other == this) {
            halvo::detail::ArrayGuard guard(pLock);
            const int n = ItemCount;
            for (int i = 0; i < n; ++i) AppendItem(*ppItems[i]);
            return;
        }
        std::vector<T*> copies;
        {
            halvo::detail::ArrayGuard guard(other.pLock);
            copies.reserve(static_cast<std::size_t>(other.ItemCount));
            for (int i = 0; i < other.ItemCount; ++i) copies.push_back(new T(*other.ppItems[i]));
        }
        halvo::detail::ArrayGuard guard(pLock);
        if (!InsertOwned(ItemCount, copies.data(), static_cast<int>(copies.size())))
            for (T* p : copies) delete p;
    }

    void ReplaceItem(int pos, const T& item) {
        halvo::detail::ArrayGuard guard(pLock);
        if (halvo::detail::CheckIndex(pos >= 0 && pos < ItemCount, "pos>=0 && pos<this->ItemCount", __LINE__,
                                      "%d/%d", pos, ItemCount))
            *ppItems[pos] = item;
    }

    void DeleteItem(int pos) {
        halvo::detail::ArrayGuard guard(pLock);
        if (!halvo::detail::CheckIndex(pos >= 0 && pos < ItemCount, "pos>=0 && pos<this->ItemCount", __LINE__,
                                       "%d/%d", pos, ItemCount))
            return;
        delete ppItems[pos];
        for (int i = pos; i + 1 < ItemCount; ++i) ppItems[i] = ppItems[i + 1];
        ppItems[--ItemCount] = nullptr;
    }

    // Deletes from the last item to the first; the slots stay allocated.
    void DeleteAllItems() {
        halvo::detail::ArrayGuard guard(pLock);
        DestroyItems();
    }

    void SwapItems(int pos1, int pos2) {
        halvo::detail::ArrayGuard guard(pLock);
        using halvo::detail::CheckIndex;
        const bool ok1 = CheckIndex(pos1 >= 0 && pos1 < ItemCount, "pos1>=0 && pos1<this->ItemCount",
                                    __LINE__, "%d/%d", pos1, ItemCount);
        const bool ok2 = CheckIndex(pos2 >= 0 && pos2 < ItemCount, "pos2>=0 && pos2<this->ItemCount",
                                    __LINE__, "%d/%d", pos2, ItemCount);
        if (ok1 && ok2) {
            T* p = ppItems[pos1];
            ppItems[pos1] = ppItems[pos2];
            ppItems[pos2] = p;
        }
    }

    // Sorts through CompareItems; bit 0x08 of softFlags reverses the order. The comparison reaches
    // the array through class data, so all sorts of one item type take turns on SortLock.
    void SortItems(int softFlags) {
        SortLock.Obtain();
        if (SortThis != nullptr) {
            // Only a sort started from inside CompareItems gets here; it would clobber the running one.
            AssertMsg(0, "DYNARRAY<TYPE>::SortThis==NULL", halvo::detail::kDynarrayTag, __LINE__, nullptr, 0);
            SortLock.Release();
            return;
        }
        SortThis = this;
        SoftFlags = static_cast<unsigned long>(softFlags);
        {
            halvo::detail::ArrayGuard guard(pLock);
            if (ItemCount > 1)
                std::qsort(ppItems, static_cast<std::size_t>(ItemCount), sizeof(T*), &SortCompare);
        }
        SortThis = nullptr;
        SoftFlags = 0;
        SortLock.Release();
    }

    // Hold the array across several calls; Lock returns whether it was obtained in time.
    int Lock(int timeoutMs) const { return pLock != nullptr ? pLock->Obtain(timeoutMs) : 0; }
    void UnLock() const {
        if (pLock != nullptr) pLock->Release();
    }
    // As Lock, but the calling thread's window messages keep flowing while it waits.
    int WinLock(int timeoutMs) const { return pLock != nullptr ? pLock->WinObtain(timeoutMs) : 0; }

    void SetExpandSize(int expandSize) {
        halvo::detail::ArrayGuard guard(pLock);
        ExpandSize = expandSize;
    }

protected:
    // Takes ownership of n heap objects and puts them at pos, growing by ExpandSize steps.
    // Returns false (ownership stays with the caller) if there is no room.
    bool InsertOwned(int pos, T* const* items, int n) {
        if (n <= 0) return true;
        if (ItemCount + n > MaxItems) {
            int grown = MaxItems;
            if (ExpandSize > 0) {
                const long long steps =
                    (static_cast<long long>(ItemCount) + n - MaxItems + ExpandSize - 1) / ExpandSize;
                const long long want = MaxItems + steps * ExpandSize;
                grown = want > 0x7FFFFFFF ? MaxItems : static_cast<int>(want);
            }
            T** slots = grown > MaxItems ? NewSlots(grown) : nullptr;
            if (slots == nullptr) {
                AssertMsg(0, "this->ItemCount<this->MaxItems", halvo::detail::kDynarrayTag, __LINE__, nullptr,
                          0);
                return false;
            }
            for (int i = 0; i < ItemCount; ++i) slots[i] = ppItems[i];
            delete[] ppItems;
            ppItems = slots;
            MaxItems = grown;
        }
        for (int i = ItemCount - 1; i >= pos; --i) ppItems[i + n] = ppItems[i];
        for (int i = 0; i < n; ++i) ppItems[pos + i] = items[i];
        ItemCount += n;
        return true;
    }

    MUTEXSEM* pLock = nullptr;
    T** ppItems = nullptr;
    int ItemCount = 0;
    int MaxItems = 0;
    int ExpandSize = 64;

    inline static DYNARRAY* SortThis = nullptr;
    inline static unsigned long SoftFlags = 0;
    inline static FASTMUTEX SortLock;

private:
    void MakeLock() {
        pLock = new (std::nothrow) MUTEXSEM();
        if (pLock == nullptr) AssertMsg(0, "pLock", halvo::detail::kDynarrayTag, __LINE__, nullptr, 0);
    }

    static T** NewSlots(int n) {
        T** slots = new (std::nothrow) T*[static_cast<std::size_t>(n > 0 ? n : 0)]();
        if (slots == nullptr)
            AssertMsg(0, "this->ppItems", halvo::detail::kDynarrayTag, __LINE__, nullptr, 0);
        return slots;
    }

    void DestroyItems() {
        while (ItemCount > 0) {
            --ItemCount;
            delete ppItems[ItemCount];
            ppItems[ItemCount] = nullptr;
        }
    }

    static int SortCompare(const void* a, const void* b) {
        const int c =
            SortThis->CompareItems(*static_cast<T* const*>(a), *static_cast<T* const*>(b), SoftFlags);
        if ((SoftFlags & 0x08) == 0) return c;
        return c > 0 ? -1 : (c < 0 ? 1 : 0);
    }
};
