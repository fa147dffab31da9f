#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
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

using memory_budget_detail::budget_of;
using memory_budget_detail::cgroup_memory_limit;
using memory_budget_detail::MemoryState;
using memory_budget_detail::parse_cgroup_limit;

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kHalfWord = std::size_t{1} << (std::numeric_limits<std::size_t>::digits / 2);
constexpr std::size_t GiB = std::size_t{1} << 30;
constexpr std::optional<std::size_t> kNone = std::nullopt;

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
    const std::size_t budget = memory_budget_bytes();
    EXPECT_LE(budget, physical);
    EXPECT_NO_THROW(require_memory(0));
    EXPECT_NO_THROW(require_memory(budget / 2));
    if (budget < kMax) {
        EXPECT_THROW(require_memory(budget + 1), std::bad_alloc);
        EXPECT_THROW(require_memory(kMax), std::bad_alloc);
    }
}

TEST(MemoryBudget, TheLeastOfTheMemoryTheGroupLimitAndTheRoomUnderEachSoftLimit) {
    struct Case {
        const char* label;
        MemoryState state;
        std::size_t budget;
    };
    const std::vector<Case> cases = {
        {"the memory alone", {16 * GiB, kNone, kNone, 5 * GiB, kNone, 5 * GiB}, 16 * GiB},
        {"a smaller group limit", {16 * GiB, 4 * GiB, kNone, 0, kNone, 0}, 4 * GiB},
        {"a group limit above the memory", {16 * GiB, 64 * GiB, kNone, 0, kNone, 0}, 16 * GiB},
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
        const std::string point = (root_ / relative).string();
        return v2 ? "30 23 0:26 " + root + " " + point + " rw,nosuid,nodev shared:4 - cgroup2 cgroup2 rw\n"
                  : "36 32 0:33 " + root + " " + point + " rw,relatime shared:12 - cgroup cgroup rw,memory\n";
    }

    std::filesystem::path root_;
};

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
    const std::string proc = "12:pids:/docker/abc\n4:cpu,memory:/docker/abc\n1:name=systemd:/docker/abc\n";
    // the host's view of the hierarchy
    EXPECT_EQ(cgroup_memory_limit(proc, OTHER_MOUNTS + mount("/", "host", false)), GiB / 2);
    // a container's: its own group mounted as the root
    write("container", "memory.limit_in_bytes", "536870912\n");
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
    EXPECT_EQ(cgroup_memory_limit(proc, mounts), 3 * GiB);
    write("unified", "memory.max", "2147483648\n");
    EXPECT_EQ(cgroup_memory_limit(proc, mounts), 2 * GiB);
}

TEST_F(MemoryBudgetGroupFiles, MountPointsAreUnescapedAndPathsLeavingTheMountStayInIt) {
    write("with space/g", "memory.max", "1073741824\n");
    write("with space", "memory.max", "2147483648\n");
    const std::string point = (root_ / "with space").string();
    const std::string escaped = point.substr(0, point.size() - 6) + "\\040space";
    const std::string mounts = "30 23 0:26 / " + escaped + " rw - cgroup2 cgroup2 rw\n";
    EXPECT_EQ(cgroup_memory_limit("0::/g\n", mounts), GiB);
    // a group outside the process's namespace reads as "/.."
    EXPECT_EQ(cgroup_memory_limit("0::/../../g\n", mounts), 2 * GiB);
}

}  // namespace memory_budget_test
}  // namespace orvane
