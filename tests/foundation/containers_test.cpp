/*
 * Pins down how the array and the string list grow, shrink, copy and refuse an index, how a bound
 * member call reaches its object, and what the small helpers return. The array takes its capacity
 * from a ladder of steps unless one is reserved, while the list grows to just the count it needs.
 * Exact capacities are compared, so a change to either growth rule fails here. The tests share no
 * objects and can run in any order.
 */
#include "foundation/orva.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

TEST(Array, GrowsAlongTheCapacityLadder) {
  orva::array<int *> values;
  int item = 0;
  values.append(&item);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(values.capacity, 256u);
  EXPECT_EQ(values[0], &item);
  // These 256 more make 257 elements, one beyond the first step, so the capacity moves from 256 to
  // 1024.
  for (uint32_t i = 1; i < 257; i++) values.append(&item);
  EXPECT_EQ(values.capacity, 1024u);

  // Shrinking goes back down the ladder too: 3 elements need only the 256 step, and the leading
  // elements survive the move.
  values.resize(3);
  EXPECT_EQ(values.size(), 3u);
  EXPECT_EQ(values.capacity, 256u);
  EXPECT_EQ(values[0], &item);

  // A reserved capacity is taken as given, not rounded up to a step, even when it is lower than
  // the present one.
  values.reserve(10);
  EXPECT_EQ(values.size(), 3u);
  EXPECT_EQ(values.capacity, 10u);
}

TEST(Array, AppendsItsOwnElementAcrossAGrowth) {
  struct Point {
    int x, y;
  };
  orva::array<Point> points;
  // Fills the 256 slots exactly, so the next append has to grow. If it read its argument after the
  // old storage was gone, the 255 and -255 below could be lost.
  for (int i = 0; i < 256; i++) points.append(Point{i, -i});
  points.append(points[255]); // the 257th, read from the storage that the growth moves
  EXPECT_EQ(points.capacity, 1024u);
  EXPECT_EQ(points[256].x, 255);
  EXPECT_EQ(points[256].y, -255);
}

// Through 1048576 a count equal to a step stays on it. Above that the capacity is the next greater
// multiple of 1048576, so 2097152 gives 3145728. For the last case that multiple would be 2^32,
// which 32 bits cannot hold.
TEST(Array, LadderSteps) {
  struct Case {
    uint32_t count, capacity;
  } cases[] = {
      {0, 256},
      {256, 256},
      {257, 1024},
      {4096, 4096},
      {4097, 16384},
      {1048576, 1048576},
      {1048577, 2097152},
      {2097152, 3145728},           // strictly greater than the count
      {UINT32_MAX - 5, UINT32_MAX}, // no multiple fits: the largest capacity
  };
  for (const Case &c : cases) EXPECT_EQ(orva::array<int>::step(c.count), c.capacity) << c.count;
}

TEST(Array, AssignmentTakesTheSourceCapacityAndElements) {
  orva::array<int> source, target;
  for (int i = 0; i < 3; i++) source.append(i + 10);
  // 500 elements put the target on the 1024 step, so the 256 expected below must come from the
  // source.
  for (int i = 0; i < 500; i++) target.append(i);
  target = source;
  EXPECT_EQ(target.size(), 3u);
  EXPECT_EQ(target.capacity, 256u);
  EXPECT_EQ(target[0], 10);
  EXPECT_EQ(target[2], 12);
  orva::array<int> &same = target; // assignment to itself keeps the elements
  target = same;
  EXPECT_EQ(target[1], 11);
}

TEST(Containers, IndexAtTheLargestValueThrowsAndKeepsTheElements) {
  orva::array<int> values;
  values.append(7);
  try {
    // Holding this index would take a count of 2^32, which wraps to 0 in 32 bits, so it has to be
    // refused before any growth. What is thrown is a plain C string, which a handler for
    // std::exception would not catch.
    values[UINT32_MAX];
    FAIL();
  } catch (const char *message) {
    EXPECT_STREQ(message, "array[] out of bounds");
  }
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], 7);

  orva::lstring list;
  list[0] = "kept";
  try {
    list[UINT32_MAX];
    FAIL();
  } catch (const char *message) {
    EXPECT_STREQ(message, "vector[] out of bounds");
  }
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0], "kept");
}

TEST(Lstring, IndexingGrowsOneSlotAtATime) {
  orva::lstring list;
  // Reading a slot beyond the end is enough to create it and those before it, here six empty
  // strings.
  list[5];
  EXPECT_EQ(list.size(), 6u);
  EXPECT_EQ(list.capacity, 6u);
  for (uint32_t i = 0; i < 6; i++) {
    EXPECT_STREQ(list[i], "");
    EXPECT_EQ(list[i].capacity, 64u);
  }
  list[1] = "b";
  list[4] = "b";
  // Two slots hold "b": the first index is returned, and -1 when no string matches.
  EXPECT_EQ(list.find("b"), 1);
  EXPECT_EQ(list.find("c"), -1);

  list.resize(2);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list.capacity, 6u);
  // Slot 4 held "b" before the cut to 2. It has to come back empty, although the capacity of 6 was
  // kept.
  list.resize(5);
  EXPECT_STREQ(list[4], "");
  EXPECT_EQ(list[4].capacity, 64u);

  list.reserve(4); // below the count: the strings beyond go
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list.capacity, 4u);
  list[4];

  orva::lstring copy(list);
  EXPECT_EQ(copy.size(), 5u);
  EXPECT_STREQ(copy[1], "b");
  // The copy owns its strings, so a change to it must not reach the list it was made from.
  copy[1] = "changed";
  EXPECT_STREQ(list[1], "b");

  list.reset();
  EXPECT_EQ(list.items, nullptr);
  EXPECT_EQ(list.size(), 0u);
}

struct Event {
  int param;
};

struct Base {
  int seen = 0;
  virtual ~Base() = default;
  virtual uintptr_t on_event(Event event) { return seen = event.param; }
  // Adds the object's own state to the result, so a call on a wrongly adjusted address gives a
  // wrong number.
  uintptr_t twice(Event event) { return uintptr_t(seen + event.param * 2); }
};

struct Other {
  int padding = 0;
  virtual ~Other() = default;
};

struct Derived : Other, Base { // Base sits after Other: the bound object is adjusted
  uintptr_t on_event(Event event) override { return seen = event.param + 100; }
};

using Slot = orva::function<uintptr_t(Event)>;

TEST(Function, IsPlainDataThatTestsFalseWhenEmpty) {
  static_assert(std::is_trivially_copyable<Slot>::value, "a slot is copied as plain data");
  Slot empty;
  EXPECT_FALSE(empty);
  // Calling an empty slot is allowed and returns 0.
  EXPECT_EQ(empty(Event{1}), 0u);
}

TEST(Function, CallsTheBoundMemberOnTheBoundObject) {
  Base base;
  Slot slot = orva::bind_member(&Base::twice, &base);
  Slot copy = slot;
  EXPECT_TRUE(copy);
  EXPECT_EQ(copy(Event{21}), 42u);

  Derived derived;
  derived.seen = 1;
  // 1 + 4 * 2 = 9: the 1 is found only if the address is moved to the Base part of the object.
  EXPECT_EQ(orva::bind_member(&Base::twice, &derived)(Event{4}), 9u);
  Slot virtual_slot = orva::bind_member(&Base::on_event, &derived);
  // The binding names Base's method but the override runs: 5 + 100 = 105, where Base's own would
  // return 5.
  EXPECT_EQ(virtual_slot(Event{5}), 105u);
  EXPECT_EQ(derived.seen, 105);
}

namespace {

// Values that compare by their rank alone, so that the one returned can be told apart.
struct Ranked {
  int rank;
  char name;
  bool operator<(const Ranked &other) const { return rank < other.rank; }
  bool operator>(const Ranked &other) const { return rank > other.rank; }
};

} // namespace

TEST(Utilities, MinMaxAndZeroedBlocks) {
  EXPECT_EQ(orva::max(5u, 7u), 7u);
  EXPECT_EQ(orva::max(-7, -5), -5);
  EXPECT_EQ(orva::min(7u, 5u), 5u);
  struct Case {
    Ranked a, b;
    char min, max;
  } cases[] = {
      {{1, 'a'}, {2, 'b'}, 'a', 'b'},
      {{2, 'a'}, {1, 'b'}, 'b', 'a'},
      {{1, 'a'}, {1, 'b'}, 'b', 'b'}, // on equality both return the second argument
  };
  for (const Case &c : cases) {
    EXPECT_EQ(orva::min(c.a, c.b).name, c.min) << c.a.rank << " " << c.b.rank;
    EXPECT_EQ(orva::max(c.a, c.b).name, c.max) << c.a.rank << " " << c.b.rank;
  }
  // The types are mixed, so neither value may be cut to 8 bits: -1 would turn into 255, and the
  // 300 on the next line into 44.
  EXPECT_EQ(orva::min(-1, uint8_t(255)), -1);
  EXPECT_EQ(orva::min(300, uint8_t(255)), 255);

  uint8_t *block = orva::allocate_zeroed(16);
  for (int i = 0; i < 16; i++) EXPECT_EQ(block[i], 0);
  // The caller owns the block and releases it with the array form of delete.
  delete[] block;
}
