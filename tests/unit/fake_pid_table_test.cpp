// The fake platform's process table answers as a plain set of ids would: for the small ids that
// have a bit of their own, the ids around that range's end, large ids and the two ids that mark
// the hashed slots.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>

#include "tests/fake/fake_platform.h"

namespace {

TEST(FakePidTable, AnswersAsASetOfIds) {
  const uint64_t ids[] = {0,    1,    7,        63,         64,           100,         4095,
                          4096, 4097, 1u << 20, 0x9e3779b9, ~uint64_t{0}, ~uint64_t{1}};
  std::mt19937_64 rng(3);
  for (int round = 0; round < 20; ++round) {
    fake::PidTable table;
    std::set<uint64_t> plain;
    for (int step = 0; step < 2000; ++step) {
      if (step == 1000 && round % 2 == 1) {  // a table filled anew forgets what it held
        table = {1, 4096, ~uint64_t{0}};
        plain = {1, 4096, ~uint64_t{0}};
      }
      const uint64_t pid = rng() % 3 == 0 ? rng() % 5000 : ids[rng() % std::size(ids)];
      if (rng() % 2 == 0) {
        table.insert(pid);
        plain.insert(pid);
      } else {
        table.erase(pid);
        plain.erase(pid);
      }
      ASSERT_EQ(table.count(pid), plain.count(pid)) << "id " << pid << ", step " << step;
      for (const uint64_t asked : ids) {
        ASSERT_EQ(table.count(asked), plain.count(asked)) << "id " << asked << ", step " << step;
      }
    }
  }
}

}  // namespace
