/*
 * Checks the guard that refuses an allocation larger than the memory the process can still get.
 * Limits set on cgroups are found first; a group's room is its limit less what it holds beyond
 * reclaimable cache, and the budget is the least of that room, the available memory and the room
 * under the soft limits. A request that does not fit raises MemoryRefusal, which callers can catch
 * as std::bad_alloc. Parsing and arithmetic are tested on given text and numbers, the cgroup walk
 * on files in a scratch directory, and only a few checks use the real machine.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/memory_budget.hpp"

namespace orvane {
namespace memory_budget_test {

using memory_budget_detail::available_memory;
using memory_budget_detail::budget_of;
using memory_budget_detail::cgroup_memory_limit;
using memory_budget_detail::cgroup_room;
using memory_budget_detail::field_value;
using memory_budget_detail::group_room;
using memory_budget_detail::limited_groups;
using memory_budget_detail::MemoryState;
using memory_budget_detail::parse_cgroup_limit;
using memory_budget_detail::parse_meminfo;

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
// 2^32 where size_t has 64 bits: its square, 2^64, is one more than kMax, while (2^32 - 1)(2^32 +
// 1) = 2^64 - 1 is exactly kMax.
constexpr std::size_t kHalfWord = std::size_t{1} << (std::numeric_limits<std::size_t>::digits / 2);
constexpr std::size_t GiB = std::size_t{1} << 30;
constexpr std::optional<std::size_t> kNone = std::nullopt;

// Results past kMax stay at kMax instead of wrapping round, since a wrapped size would look small
// and pass the budget check.
TEST(MemoryBudget, SaturatingArithmetic) {
    struct Case {
        const char* label;
        std::size_t a;
        std::size_t b;
        std::size_t product;
        std::size_t sum;
    };
    for (const Case& c : {Case{"small", 3, 5, 15, 8}, Case{"zero times the largest", 0, kMax, 0, kMax},
                          Case{"one times the largest", 1, kMax, kMax, kMax},
                          Case{"product just fits", kHalfWord - 1, kHalfWord + 1, kMax, kHalfWord * 2},
                          Case{"product overflows", kHalfWord, kHalfWord, kMax, kHalfWord * 2},
                          Case{"sum overflows", kMax - 1, 2, kMax, kMax}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(saturating_mul(c.a, c.b), c.product);
        EXPECT_EQ(saturating_mul(c.b, c.a), c.product);
        EXPECT_EQ(saturating_add(c.a, c.b), c.sum);
    }
}

TEST(MemoryBudget, RefusesOnlyWhatExceedsTheBudget) {
    const std::size_t physical = physical_memory_bytes();
    EXPECT_GT(physical, std::size_t{1} << 20);
    EXPECT_EQ(physical_memory_bytes(), physical);
    // what is available moves with the other processes: the checks keep clear of the edge
    const std::size_t budget = memory_budget_bytes();
    EXPECT_GT(budget, 0u);
    EXPECT_NO_THROW(require_memory(0, "nothing"));
    EXPECT_NO_THROW(require_memory(budget / 4, "a quarter"));
    // Above kMax / 2 the doubled budget would wrap round to a smaller number, and a budget of kMax
    // stands for no known limit, so these refusals are tried only below it.
    if (budget < kMax / 2) {
        EXPECT_THROW(require_memory(2 * budget, "twice the budget"), MemoryRefusal);
        EXPECT_THROW(require_memory(kMax, "the largest size"), std::bad_alloc);
    }
}

// The threshold is exclusive: one byte less passes even against a budget of 0, while
// SMALLEST_CHECKED_REQUEST itself is compared with the budget and refused. Passing the budget as
// the second argument makes the outcome independent of the machine.
TEST(MemoryBudget, OnlyRequestsBelowTheSmallestCheckedSizeFitWhateverTheBudget) {
    EXPECT_TRUE(fits_in_memory(0));
    EXPECT_TRUE(fits_in_memory(SMALLEST_CHECKED_REQUEST - 1));
    EXPECT_FALSE(fits_in_memory(kMax));
    EXPECT_THROW(require_memory(kMax, "the largest size"), std::bad_alloc);
    EXPECT_NO_THROW(require_memory(SMALLEST_CHECKED_REQUEST - 1, 0, "a small request"));
    EXPECT_THROW(require_memory(SMALLEST_CHECKED_REQUEST, 0, "a checked request"), MemoryRefusal);
}

// Messages are compared whole. They show the size as asked for, without the 1 MiB allowance added,
// so a message can name less than the budget: 8388608 bytes fit in 8389608, but with the allowance
// 9437184 are needed.
TEST(MemoryBudget, ARefusalSaysWhatWasAskedForAndHowMuchRoomThereWas) {
    struct Case {
        const char* label;
        std::size_t bytes;
        std::size_t budget;
        const char* purpose;
        const char* message;
    };
    // the size as asked; the allowance the check adds is named apart
#define ALLOWANCE " and a 1 MiB allowance for page rounding and small objects"
    // kMax counts as an already saturated size and gets words instead of a figure. kMax - 1 is
    // still printed, though adding the allowance saturates it to kMax, which is above the budget
    // of kMax - 2. The long figures hold for a 64-bit size_t.
    const Case cases[] = {
        // 8 MiB and 1,000 bytes of room: the allowance does not fit
        {"room under the uncounted bytes", 8u << 20, (8u << 20) + 1000, "the grid",
         "requested 8388608 bytes (8.0 MiB) for the grid" ALLOWANCE "; about 8389608 bytes (8.0 MiB) available"},
        {"nothing available", 24'000'000'000'000, 0, "Monte Carlo samples",
         "requested 24000000000000 bytes (21.8 TiB) for Monte Carlo samples" ALLOWANCE "; about 0 bytes available"},
        {"a few hundred bytes", 4u << 20, 512, "a table",
         "requested 4194304 bytes (4.0 MiB) for a table" ALLOWANCE "; about 512 bytes available"},
        {"a saturated size", kMax, 3 * GiB, "the paths",
         "requested more bytes than a size can count for the paths" ALLOWANCE
         "; about 3221225472 bytes (3.0 GiB) available"},
        {"a size the allowance saturates", kMax - 1, kMax - 2, "the paths",
         "requested 18446744073709551614 bytes (16.0 EiB) for the paths" ALLOWANCE
         "; about 18446744073709551613 bytes (16.0 EiB) available"},
    };
#undef ALLOWANCE
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "row " << i << ": " << c.label);
        try {
            require_memory(c.bytes, c.budget, c.purpose);
            // Reached only if nothing was thrown; without it a row that is accepted by mistake
            // would pass unnoticed.
            ADD_FAILURE() << "not refused";
        } catch (const std::bad_alloc& e) {  // an allocation failure to every caller
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // the longest message, a purpose cut at 96 characters between the longest sizes, is whole
    const std::string longest = MemoryRefusal(kMax - 1, kMax - 1, std::string(200, 'x')).what();
    EXPECT_NE(longest.find(std::string(96, 'x') + " and a 1 MiB allowance"), std::string::npos) << longest;
    EXPECT_TRUE(longest.ends_with("(16.0 EiB) available")) << longest;
    // a copy carries the message, as the translation to Python takes it
    const MemoryRefusal refusal(kMax, 0, "x");
    const MemoryRefusal copy = refusal;
    EXPECT_STREQ(copy.what(), refusal.what());
}

// Held memory is usage less cache, floored at zero, and the room is the limit less that, floored
// at zero too. For the first row, 800000000 - 100000000 = 700000000 held, and 1073741824 -
// 700000000 = 373741824. The sizes are unsigned, so cache above usage, or usage above the limit,
// would otherwise wrap to huge values.
TEST(MemoryBudget, AGroupsRoomIsItsLimitLessWhatItHoldsBeyondReclaimableCache) {
    struct Case {
        const char* label;
        std::size_t limit;
        std::uint64_t usage;
        std::uint64_t cache;
        std::size_t room;
    };
    for (const Case& c : {Case{"1 GiB, 800 MB used of which 100 MB cache", GiB, 800'000'000, 100'000'000, 373'741'824},
                          Case{"no cache", GiB, 800'000'000, 0, 273'741'824},
                          Case{"nothing used", GiB, 0, 0, GiB},
                          Case{"cache above the usage", GiB, 100, 200, GiB},
                          Case{"used up", GiB, GiB, 0, 0},
                          Case{"usage above the limit", GiB, 2 * GiB, 0, 0},
                          Case{"the largest usage", GiB, std::numeric_limits<std::uint64_t>::max(), 0, 0}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(group_room(c.limit, c.usage, c.cache), c.room);
    }
}

TEST(MemoryBudget, ReadsWhatTheMachineCanStillGiveFromMeminfo) {
    const std::string meminfo =
        "MemTotal:       24682196 kB\n"
        "MemFree:         1048576 kB\n"
        "MemAvailable:   11373504 kB\n"
        "Buffers:          262144 kB\n"
        "SwapTotal:       4194304 kB\n"
        "SwapFree:        2097152 kB\n"
        "HugePages_Total:       0\n";
    struct Case {
        const char* label;
        std::string text;
        std::optional<std::size_t> available;
    };
    // The result is MemAvailable plus SwapFree, in kB times 1024: 11373504 + 2097152 = 13470656
    // kB, or 13793951744 bytes. A missing swap line counts as 0, but without MemAvailable there is
    // no answer, even where free memory and swap are listed.
    const std::vector<Case> cases = {
        {"available memory and free swap", meminfo, (std::size_t{11373504} + 2097152) * 1024},
        {"no swap line", "MemTotal: 2048 kB\nMemAvailable: 1024 kB\n", std::size_t{1024} * 1024},
        {"no line ending", "MemAvailable: 1 kB", std::size_t{1024}},
        // kernels before 3.14 do not tell: the caller takes the physical memory
        {"no MemAvailable", "MemTotal: 2048 kB\nMemFree: 1024 kB\nSwapFree: 1 kB\n", kNone},
        {"a longer name only", "MemAvailableX: 1 kB\n", kNone},
        {"no number", "MemAvailable: kB\n", kNone},
        {"empty", "", kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(parse_meminfo(c.text), c.available);
    }
    // The name must match from the start of a line, so neither inactive_anon nor
    // total_inactive_file is taken for inactive_file.
    EXPECT_EQ(field_value("inactive_anon 7\ninactive_file 4096\ntotal_inactive_file 8192\n", "inactive_file"), 4096u);
    EXPECT_EQ(field_value("total_inactive_file 8192\n", "inactive_file"), std::nullopt);

    // the file itself, read at each call
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orvane-meminfo-" + std::to_string(::getpid()));
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(file) << meminfo;
    EXPECT_EQ(available_memory(file.c_str()), (std::size_t{11373504} + 2097152) * 1024);
    std::ofstream(file) << "MemAvailable: 4 kB\nSwapFree: 0 kB\n";
    EXPECT_EQ(available_memory(file.c_str()), std::size_t{4096});
    std::filesystem::remove(file);
    EXPECT_EQ(available_memory(file.c_str()), kNone);
}

TEST(MemoryBudget, TheLeastOfTheAvailableMemoryTheGroupRoomAndTheRoomUnderEachSoftLimit) {
    struct Case {
        const char* label;
        MemoryState state;
        std::size_t budget;
    };
    // The members are, in order, available memory, group room, address space limit and mapped
    // size, data limit and used data. A size counts only where its limit is set, so the 5 GiB
    // figures in the first row have no effect. In the row with every limit, the candidates are 16,
    // 4, 6 - 1 = 5 and 3 - 2 = 1 GiB, and the last wins. A limit exceeded by its usage gives 0,
    // not a wrapped difference.
    const std::vector<Case> cases = {
        {"the available memory alone", {16 * GiB, kNone, kNone, 5 * GiB, kNone, 5 * GiB}, 16 * GiB},
        {"less room in the group", {16 * GiB, 4 * GiB, kNone, 0, kNone, 0}, 4 * GiB},
        {"more room in the group than available", {16 * GiB, 64 * GiB, kNone, 0, kNone, 0}, 16 * GiB},
        {"the address space less what is mapped", {16 * GiB, kNone, 3 * GiB, GiB, kNone, 2 * GiB}, 2 * GiB},
        {"the data segment less what is used", {16 * GiB, kNone, kNone, 8 * GiB, 3 * GiB, GiB / 2},
         5 * GiB / 2},
        {"a limit already used up", {16 * GiB, kNone, GiB, 2 * GiB, kNone, 0}, 0},
        {"every limit, the room under the data limit least",
         {16 * GiB, 4 * GiB, 6 * GiB, GiB, 3 * GiB, 2 * GiB},
         GiB},
        {"no memory known, no limit", {kMax, kNone, kNone, 0, kNone, 0}, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(budget_of(c.state), c.budget);
    }
}

TEST(MemoryBudget, ReadsAGroupLimitFile) {
    struct Case {
        const char* text;
        std::optional<std::size_t> limit;
    };
    // No value and 0 differ: 0 is a real limit that leaves no room, while unreadable text,
    // trailing letters, a minus sign or a number too long to hold mean that no limit is known. The
    // two huge figures are 2^63 - 4096 and 2^63 - 65536, the largest signed count rounded down to
    // a page.
    for (const Case& c : {Case{"max\n", kNone}, Case{"2147483648\n", 2 * GiB}, Case{"0\n", 0},
                          Case{" 1048576 ", std::size_t{1} << 20},
                          // version 1's "no limit", with 4 KiB and with 64 KiB pages
                          Case{"9223372036854771712\n", kNone}, Case{"9223372036854710272\n", kNone},
                          Case{"", kNone}, Case{"\n", kNone}, Case{"-1\n", kNone}, Case{"12ab\n", kNone},
                          Case{"99999999999999999999999\n", kNone}}) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(parse_cgroup_limit(c.text), c.limit);
    }
}

// A scratch directory standing for the cgroup file systems, removed after.
class MemoryBudgetGroupFiles : public ::testing::Test {
protected:
    // The process id and test name keep tests that run at the same time apart; clearing first
    // removes what an interrupted run with the same id may have left.
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("orvane-cgroup-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // `relative` under the scratch root, created, holding `text` in `file`.
    void write(const std::string& relative, const std::string& file, const std::string& text) const {
        const std::filesystem::path dir = root_ / relative;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / file) << text;
    }
    // A mountinfo line mounting `root` of a hierarchy at `relative` below
    // the scratch root.
    [[nodiscard]] std::string mount(const std::string& root, const std::string& relative, bool v2) const {
        // The memory word among the version 1 options marks the hierarchy that has the memory
        // controller; the fields after the lone dash give the file system type, while root and
        // mount point come before it.
        const std::string point = (root_ / relative).string();
        return v2 ? "30 23 0:26 " + root + " " + point + " rw,nosuid,nodev shared:4 - cgroup2 cgroup2 rw\n"
                  : "36 32 0:33 " + root + " " + point + " rw,relatime shared:12 - cgroup cgroup rw,memory\n";
    }

    std::filesystem::path root_;
};

// Mounts the search must pass over: a disk and a version 1 hierarchy with only the cpu controller.
const std::string OTHER_MOUNTS =
    "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n";

TEST_F(MemoryBudgetGroupFiles, Version2TakesTheLeastLimitFromTheGroupUpToTheMount) {
    write("v2/a/b", "memory.max", "max\n");
    write("v2/a", "memory.max", "2147483648\n");
    write("v2", "cgroup.procs", "");  // the root group has no limit file
    const std::string mounts = OTHER_MOUNTS + mount("/", "v2", true);
    EXPECT_EQ(cgroup_memory_limit("0::/a/b\n", mounts), 2 * GiB);
    write("v2/a/b", "memory.max", "1073741824\n");
    EXPECT_EQ(cgroup_memory_limit("0::/a/b\n", mounts), GiB);
    // a trailing slash, and the group of the process's own namespace
    EXPECT_EQ(cgroup_memory_limit("0::/a/b/\n", mounts), GiB);
    // From the mount itself only its own directory is looked at, so limits set on groups beneath
    // it do not count.
    EXPECT_EQ(cgroup_memory_limit("0::/\n", mounts), kNone);
}

TEST_F(MemoryBudgetGroupFiles, NoLimitWhereEveryLevelSaysMaxOrTheFilesAreMissing) {
    write("v2/a/b", "memory.max", "max\n");
    write("v2/a", "memory.max", "max\n");
    const std::string mounts = mount("/", "v2", true);
    EXPECT_EQ(cgroup_memory_limit("0::/a/b\n", mounts), kNone);
    EXPECT_EQ(cgroup_memory_limit("0::/elsewhere/c\n", mounts), kNone);
    EXPECT_EQ(cgroup_memory_limit("0::/a/b\n", mount("/", "not-there", true)), kNone);
    EXPECT_EQ(cgroup_memory_limit("0::/a/b\n", OTHER_MOUNTS), kNone);
    EXPECT_EQ(cgroup_memory_limit("", mounts), kNone);
    EXPECT_EQ(cgroup_memory_limit("0::/a/b\n", ""), kNone);
    EXPECT_EQ(cgroup_memory_limit("garbage\n", "garbage\n"), kNone);
}

TEST_F(MemoryBudgetGroupFiles, Version1ReadsTheMemoryControllersLimit) {
    write("host/docker/abc", "memory.limit_in_bytes", "536870912\n");
    write("host/docker", "memory.limit_in_bytes", "9223372036854771712\n");
    write("host", "memory.limit_in_bytes", "9223372036854771712\n");
    // The memory controller shares a line with cpu, so it has to be found inside a comma-separated
    // list.
    const std::string proc = "12:pids:/docker/abc\n4:cpu,memory:/docker/abc\n1:name=systemd:/docker/abc\n";
    // the host's view of the hierarchy
    EXPECT_EQ(cgroup_memory_limit(proc, OTHER_MOUNTS + mount("/", "host", false)), GiB / 2);
    // a container's: its own group mounted as the root
    write("container", "memory.limit_in_bytes", "536870912\n");
    // The mount's root equals the group's path, so nothing is left to append and the limit is read
    // in container itself.
    EXPECT_EQ(cgroup_memory_limit(proc, mount("/docker/abc", "container", false)), GiB / 2);
    // no limit anywhere: only the huge count
    write("host/docker/abc", "memory.limit_in_bytes", "9223372036854771712\n");
    EXPECT_EQ(cgroup_memory_limit(proc, mount("/", "host", false)), kNone);
}

TEST_F(MemoryBudgetGroupFiles, BothVersionsTogetherGiveTheLeast) {
    // a hybrid host: version 2 mounted without the memory controller
    write("unified", "cgroup.procs", "");
    write("memory/job", "memory.limit_in_bytes", "3221225472\n");
    const std::string proc = "4:memory:/job\n0::/\n";
    const std::string mounts = mount("/", "unified", true) + mount("/", "memory", false);
    // The version 2 mount has no limit file yet, so version 1's 3 GiB decides until 2 GiB is
    // written there.
    EXPECT_EQ(cgroup_memory_limit(proc, mounts), 3 * GiB);
    write("unified", "memory.max", "2147483648\n");
    EXPECT_EQ(cgroup_memory_limit(proc, mounts), 2 * GiB);
}

TEST_F(MemoryBudgetGroupFiles, MountPointsAreUnescapedAndPathsLeavingTheMountStayInIt) {
    write("with space/g", "memory.max", "1073741824\n");
    // The two limits differ to show which directories were read: 1 GiB means g was included, 2 GiB
    // that only the mount itself was.
    write("with space", "memory.max", "2147483648\n");
    const std::string point = (root_ / "with space").string();
    // Cuts off the 6 characters of " space" and puts the space back as \040, the octal form in
    // which mountinfo writes it.
    const std::string escaped = point.substr(0, point.size() - 6) + "\\040space";
    const std::string mounts = "30 23 0:26 / " + escaped + " rw - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(cgroup_memory_limit("0::/g\n", mounts), GiB);
    // a group outside the process's namespace reads as "/.."
    EXPECT_EQ(cgroup_memory_limit("0::/../../g\n", mounts), 2 * GiB);
}


// Limit 1 GiB, 800 MB in use of which 100 MB reclaimable cache: 373.7 MB of
// room, so a 448 MB grid is refused and a 300 MB one accepted.
constexpr std::size_t ROOM = 1'073'741'824 - 700'000'000;

void expect_room_decides(std::optional<std::size_t> room) {
    // An absent room fails here too and ends the helper, so the later checks do not run on a wrong
    // figure.
    ASSERT_EQ(room, ROOM);
    const std::size_t budget = budget_of({16 * GiB, room, kNone, 0, kNone, 0});
    EXPECT_EQ(budget, ROOM);
    EXPECT_GT(std::size_t{448'000'000}, budget);
    EXPECT_LE(std::size_t{300'000'000}, budget);
}

TEST_F(MemoryBudgetGroupFiles, Version2RoomIsTheLimitLessTheUsageBeyondInactiveFiles) {
    write("v2/a/b", "memory.max", "1073741824\n");
    write("v2/a/b", "memory.current", "800000000\n");
    // Only inactive_file is taken off the usage, not the 150000000 of file, which includes active
    // pages.
    write("v2/a/b", "memory.stat", "anon 650000000\nfile 150000000\nactive_file 50000000\n"
                                   "inactive_file 100000000\nslab 1000000\n");
    write("v2/a", "memory.max", "max\n");
    // The parent uses more than b's limit, but as it has no limit of its own it is left out of the
    // groups.
    write("v2/a", "memory.current", "5000000000\n");
    const std::string mounts = OTHER_MOUNTS + mount("/", "v2", true);
    const auto groups = limited_groups("0::/a/b\n", mounts);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].limit, GiB);
    expect_room_decides(cgroup_room(groups));
    // the usage is read at each check, the limits found once
    write("v2/a/b", "memory.current", "900000000\n");
    // The same groups are used again without a new search: 900000000 - 100000000 held leaves
    // 100000000 less room than before.
    EXPECT_EQ(cgroup_room(groups), ROOM - 100'000'000);
    write("v2/a/b", "memory.current", "2000000000\n");
    EXPECT_EQ(cgroup_room(groups), 0u);
}

TEST_F(MemoryBudgetGroupFiles, TheRoomIsTheLeastOverTheGroupAndItsParents) {
    // the parent has the larger limit but less room left: its other children use it
    write("v2/a/b", "memory.max", "1073741824\n");
    write("v2/a/b", "memory.current", "100000000\n");
    write("v2/a/b", "memory.stat", "inactive_file 0\n");
    write("v2/a", "memory.max", "4294967296\n");
    write("v2/a", "memory.current", "4000000000\n");
    write("v2/a", "memory.stat", "inactive_file 100000000\n");
    const std::string mounts = mount("/", "v2", true);
    // The parent has 4294967296 - 3900000000 = 394967296 bytes left and b has 973741824, so the
    // parent decides. The next line still gives b's 1 GiB: the least limit and the least room can
    // come from different groups.
    EXPECT_EQ(cgroup_room(limited_groups("0::/a/b\n", mounts)), 4 * GiB - 3'900'000'000);
    EXPECT_EQ(cgroup_memory_limit("0::/a/b\n", mounts), GiB);
    // no usage file: the limit alone, as before; no memory.stat: no cache taken off
    std::filesystem::remove(root_ / "v2/a/memory.current");
    std::filesystem::remove(root_ / "v2/a/b/memory.stat");
    // The parent now offers its whole 4 GiB, and b, with the full 100000000 counted as held, has
    // 973741824 left.
    EXPECT_EQ(cgroup_room(limited_groups("0::/a/b\n", mounts)), GiB - 100'000'000);
    // no limit anywhere: no room to take
    EXPECT_EQ(cgroup_room(limited_groups("0::/\n", mounts)), kNone);
}

TEST_F(MemoryBudgetGroupFiles, Version1RoomTakesOffTheHierarchysInactiveFiles) {
    write("host/docker/abc", "memory.limit_in_bytes", "1073741824\n");
    write("host/docker/abc", "memory.usage_in_bytes", "800000000\n");
    // the group's own inactive_file leaves out its children's cache; total_ counts it
    write("host/docker/abc", "memory.stat", "cache 120000000\nrss 680000000\ninactive_file 60000000\n"
                                            "total_cache 120000000\ntotal_rss 680000000\n"
                                            "total_inactive_file 100000000\n");
    write("host/docker", "memory.limit_in_bytes", "9223372036854771712\n");
    write("host/docker", "memory.usage_in_bytes", "900000000\n");
    const std::string proc = "12:pids:/docker/abc\n4:cpu,memory:/docker/abc\n1:name=systemd:/docker/abc\n";
    // Taking off the group's own 60000000 instead of the total 100000000 would leave 333741824 and
    // fail the comparison.
    expect_room_decides(cgroup_room(limited_groups(proc, OTHER_MOUNTS + mount("/", "host", false))));
    // a container's view: its own group mounted as the root
    write("container", "memory.limit_in_bytes", "1073741824\n");
    write("container", "memory.usage_in_bytes", "800000000\n");
    write("container", "memory.stat", "total_inactive_file 100000000\n");
    expect_room_decides(cgroup_room(limited_groups(proc, mount("/docker/abc", "container", false))));
}

TEST_F(MemoryBudgetGroupFiles, AHybridHostTakesTheLeastRoomOfBothHierarchies) {
    // version 2 mounted without the memory controller: no limit file there
    write("unified", "cgroup.procs", "");
    write("memory/job", "memory.limit_in_bytes", "1073741824\n");
    write("memory/job", "memory.usage_in_bytes", "800000000\n");
    write("memory/job", "memory.stat", "total_inactive_file 100000000\n");
    const std::string proc = "4:memory:/job\n0::/\n";
    const std::string mounts = mount("/", "unified", true) + mount("/", "memory", false);
    expect_room_decides(cgroup_room(limited_groups(proc, mounts)));
    // a version 2 limit with less room wins
    write("unified", "memory.max", "2147483648\n");
    write("unified", "memory.current", "2000000000\n");
    write("unified", "memory.stat", "inactive_file 0\n");
    // 2147483648 - 2000000000 = 147483648 is below the 373741824 of version 1, although the
    // version 2 limit is the larger one.
    EXPECT_EQ(cgroup_room(limited_groups(proc, mounts)), 2 * GiB - 2'000'000'000);
}

}  // namespace memory_budget_test
}  // namespace orvane
