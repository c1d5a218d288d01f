// DYNARRAY: ownership of the stored copies, growth, the index reports with their details, sorting
// through CompareItems, and the array's lock as other threads see it.
#include "vostel/core/dynarray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "vostel/os/assert.h"

namespace {

// An item that counts its live instances, so that leaks and double deletes show.
struct Item {
    // Shared by all instances and all threads, hence atomic; SetUp zeroes it and TearDown requires
    // it to be 0 again.
    static inline std::atomic<int> live{0};
    int value = 0;
    Item() { ++live; }
    explicit Item(int v) : value(v) { ++live; }
    Item(const Item& o) : value(o.value) { ++live; }
    // Assignment copies only the value and leaves the count alone, since no instance is created or
    // destroyed.
    Item& operator=(const Item&) = default;
    ~Item() { --live; }
};

// Opens the slot count and orders items by value.
class Items : public DYNARRAY<Item> {
public:
    using DYNARRAY<Item>::DYNARRAY;
    // Exposes MaxItems, the number of allocated slots, so that tests can check growth.
    int Slots() const { return MaxItems; }
    // The sign of the difference gives the order; the flags argument is ignored here, so any
    // reversal for other flags must come from the template.
    int CompareItems(const Item* a, const Item* b, unsigned long) override { return a->value - b->value; }
};

std::vector<int> Values(const DYNARRAY<Item>& a) {
    std::vector<int> v;
    // Walks only up to NumItems, because operator[] reports any index past the stored items.
    for (int i = 0; i < a.NumItems(); ++i) v.push_back(a[i].value);
    return v;
}

Items Make(std::initializer_list<int> values) {
    Items a;
    for (int v : values) a.AppendItem(Item(v));
    return a;
}

class DynarrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default object that bad indexes read lives on with the thread; make it before counting.
        halvo::AssertCounter reports;
        (void)Items()[0];
        Item::live = 0;
    }
    void TearDown() override { EXPECT_EQ(Item::live, 0) << "items leaked or deleted twice"; }
};

TEST_F(DynarrayTest, StoresOwnedCopies) {
    {
        Item outside(1);
        Items a;
        a.AppendItem(outside);
        outside.value = 99;
        EXPECT_EQ(a[0].value, 1);  // a copy, not the caller's object
        // Inserting at 0, then at 2 (equal to the count, so at the end), then at 2 again turns 1
        // into 0,1,3 and then 0,1,2,3.
        a.InsertItem(0, Item(0));
        a.InsertItem(2, Item(3));
        a.InsertItem(2, Item(2));
        EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2, 3}));
        // Four stored copies plus the local outside.
        EXPECT_EQ(Item::live, 5);

        // Deleting index 1 leaves 0,2,3; replacing index 0 gives 7,2,3; swapping 0 and 2 gives
        // 3,2,7, so three stored copies plus outside make 4 live items.
        a.DeleteItem(1);
        a.ReplaceItem(0, Item(7));
        a.SwapItems(0, 2);
        EXPECT_EQ(Values(a), (std::vector<int>{3, 2, 7}));
        EXPECT_EQ(Item::live, 4);

        Items b(a);
        b[0].value = 42;
        EXPECT_EQ(a[0].value, 3);  // deep copy
        Items c = Make({5, 6});
        c = a;  // assignment frees c's own items first
        // Appending an array to itself must copy only its original three items, giving six.
        c.Append(c);
        EXPECT_EQ(Values(c), (std::vector<int>{3, 2, 7, 3, 2, 7}));
        b.Append(c);
        // b's own 3 plus c's 6.
        EXPECT_EQ(b.NumItems(), 9);

        c.DeleteAllItems();
        EXPECT_EQ(c.NumItems(), 0);
        // 128 is the default slot count, and clearing keeps it.
        EXPECT_EQ(c.Slots(), 128);  // slots stay allocated
        // outside, a's 3 items and b's 9 items; c holds none.
        EXPECT_EQ(Item::live, 1 + 3 + 9);
    }
}

TEST_F(DynarrayTest, GrowsByExpandSize) {
    // Two initial slots, growing by 3 each time the array is full.
    Items a(2, 3);
    for (int i = 0; i < 6; ++i) a.AppendItem(Item(i));
    // The third append grows the slots from 2 to 5 and the sixth from 5 to 8.
    EXPECT_EQ(a.Slots(), 8);  // 2, 5, 8
    a.SetExpandSize(10);
    for (int i = 0; i < 3; ++i) a.AppendItem(Item(i));
    // Items 7 and 8 fit in the 8 slots; the ninth grows the array by the new size of 10, to 18.
    EXPECT_EQ(a.Slots(), 18);
    Items b(a);
    EXPECT_EQ(b.Slots(), 18);
    EXPECT_EQ(a.NumItems(), 9);

    // Without a positive expansion a full array refuses the item.
    halvo::AssertCounter reports;
    // One slot and no expansion: the second append is reported and dropped.
    Items full(1, 0);
    full.AppendItem(Item(1));
    full.AppendItem(Item(2));
    EXPECT_EQ(full.NumItems(), 1);
    ASSERT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "this->ItemCount<this->MaxItems");
}

TEST_F(DynarrayTest, IndexErrorsAreReportedAndChangeNothing) {
    struct Case {
        const char* what;
        void (*op)(Items&);
        const char* condition;
        const char* info;
    };
    // Each bad index gives exactly one report. Its info is the index for operator[] and
    // "pos/count" for the changing calls. Index 3 lies within the 128 slots but past the 3 items,
    // so it fails a different condition from -1 and 128.
    const Case cases[] = {
        {"[-1]", [](Items& a) { (void)a[-1]; }, "i>=0 && i<this->MaxItems", "i==-1"},
        {"[128]", [](Items& a) { (void)a[128]; }, "i>=0 && i<this->MaxItems", "i==128"},
        {"[3] in slots", [](Items& a) { (void)a[3]; }, "i<this->ItemCount", "i==3"},
        {"Insert 4", [](Items& a) { a.InsertItem(4, Item(9)); }, "pos>=0 && pos<=this->ItemCount", "4/3"},
        {"Insert -1", [](Items& a) { a.InsertItem(-1, Item(9)); }, "pos>=0 && pos<=this->ItemCount", "-1/3"},
        {"Replace 3", [](Items& a) { a.ReplaceItem(3, Item(9)); }, "pos>=0 && pos<this->ItemCount", "3/3"},
        {"Delete 3", [](Items& a) { a.DeleteItem(3); }, "pos>=0 && pos<this->ItemCount", "3/3"},
        {"Delete -2", [](Items& a) { a.DeleteItem(-2); }, "pos>=0 && pos<this->ItemCount", "-2/3"},
        {"Swap 5,0", [](Items& a) { a.SwapItems(5, 0); }, "pos1>=0 && pos1<this->ItemCount", "5/3"},
        {"Swap 0,5", [](Items& a) { a.SwapItems(0, 5); }, "pos2>=0 && pos2<this->ItemCount", "5/3"},
    };
    for (const Case& c : cases) {
        Items a = Make({1, 2, 3});
        halvo::AssertCounter reports;
        c.op(a);
        ASSERT_EQ(reports.Count(), 1) << c.what;
        EXPECT_EQ(reports.Last().condition, c.condition) << c.what;
        EXPECT_EQ(reports.Last().info, c.info) << c.what;
        EXPECT_EQ(reports.Last().source, "dynarray") << c.what;
        // A refused call leaves the items as they were.
        EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3})) << c.what;
    }

    // A bad index reads a default object, and writing through it reaches no item.
    Items a = Make({1});
    halvo::AssertCounter reports;
    a[5].value = 77;
    // After a write of 77 through a bad index, the next bad read shows 0 again, and no stored item
    // changed.
    EXPECT_EQ(a[5].value, 0);
    EXPECT_EQ(Values(a), (std::vector<int>{1}));
}

TEST_F(DynarrayTest, SortsThroughCompareItems) {
    Items a = Make({5, -1, 3, 3, 10, 0});
    a.SortItems(0);
    EXPECT_EQ(Values(a), (std::vector<int>{-1, 0, 3, 3, 5, 10}));
    // Flag 0x08 gives the reverse of the order that CompareItems defines.
    a.SortItems(0x08);
    EXPECT_EQ(Values(a), (std::vector<int>{10, 5, 3, 3, 0, -1}));

    // The template alone cannot order items.
    halvo::AssertCounter reports;
    DYNARRAY<Item> plain;
    plain.AppendItem(Item(2));
    plain.AppendItem(Item(1));
    // The template's own CompareItems reports FALSE; it may be called more than once, hence at
    // least one report.
    plain.SortItems(0);
    EXPECT_GE(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "FALSE");
}

// A sort started from inside a comparison would clobber the running one.
class Reentrant : public DYNARRAY<Item> {
public:
    int CompareItems(const Item* a, const Item* b, unsigned long) override {
        // A nested sort is refused while a sort is running, as the SortThis condition shows; the
        // outer sort still finishes, giving 1,2.
        SortItems(0);
        return a->value - b->value;
    }
};

TEST_F(DynarrayTest, NestedSortIsRefused) {
    Reentrant a;
    a.AppendItem(Item(2));
    a.AppendItem(Item(1));
    halvo::AssertCounter reports;
    a.SortItems(0);
    EXPECT_GE(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "DYNARRAY<TYPE>::SortThis==NULL");
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));
}

TEST_F(DynarrayTest, LockHoldsOffOtherThreads) {
    Items a = Make({1});
    // Lock(-1) waits for the lock and returns 1; a second Lock by the owning thread succeeds at
    // once and must be undone by a second UnLock.
    ASSERT_EQ(a.Lock(-1), 1);
    ASSERT_EQ(a.Lock(0), 1);  // recursive for the owner

    std::atomic<bool> appended{false};
    int tryResult = -1;
    std::thread other([&] {
        // The try-lock with 0 fails and returns 0, yet the thread goes on: AppendItem itself waits
        // until the owner lets go.
        tryResult = a.Lock(0);
        a.AppendItem(Item(2));
        appended = true;
    });
    // Gives the other thread time; its append must not finish while the lock is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(appended);
    a.UnLock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // One UnLock is not enough after two Locks.
    EXPECT_FALSE(appended);  // still held once
    a.UnLock();
    other.join();
    EXPECT_TRUE(appended);
    EXPECT_EQ(tryResult, 0);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));
}

TEST_F(DynarrayTest, ConcurrentCallsLoseNothing) {
    Items a(4, 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&a, t] {
            for (int i = 0; i < 500; ++i) {
                a.InsertItem(0, Item(t));
                // Each thread deletes on i = 0, 5, …, 495, that is 100 times, so it leaves 400 of
                // its 500 inserts; four threads leave 1600.
                if (i % 5 == 0) a.DeleteItem(0);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(a.NumItems(), 4 * 400);
}

}  // namespace
