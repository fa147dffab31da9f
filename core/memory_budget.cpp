#include "core/memory_budget.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace orvane {

namespace memory_budget_detail {

namespace {

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

// Version 1 shows "no limit" as the largest page-aligned 63-bit count
// (9223372036854771712 with 4 KiB pages); no real limit comes near 2^62.
constexpr std::uint64_t NO_LIMIT_FROM = std::uint64_t{1} << 62;

std::string_view trimmed(std::string_view text) noexcept {
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// `list`, comma-separated, holds `token`.
bool lists(std::string_view list, std::string_view token) noexcept {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == token) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// mountinfo escapes blanks and backslashes in paths as \ooo.
std::string unescaped(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' && i + 3 < path.size()) {
            const auto digit = [&](std::size_t k) { return path[k] >= '0' && path[k] <= '7'; };
            if (digit(i + 1) && digit(i + 2) && digit(i + 3)) {
                out.push_back(static_cast<char>(((path[i + 1] - '0') << 6) | ((path[i + 2] - '0') << 3) |
                                                (path[i + 3] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(path[i]);
    }
    return out;
}

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        if (space != 0) fields.push_back(line.substr(0, space));
        if (space == std::string_view::npos) break;
        line.remove_prefix(space + 1);
    }
    return fields;
}

template <class F>
void for_each_line(std::string_view text, F&& f) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        f(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// The root that a mount shows of the hierarchy, and where it is mounted.
struct Mount {
    std::string root;
    std::string point;
};

// `path` lies at or below `root`: its part below `root` ("" for the root
// itself), or none.
std::optional<std::string_view> below(std::string_view path, std::string_view root) noexcept {
    if (root == "/") root = {};
    if (path.substr(0, root.size()) != root) return std::nullopt;
    const std::string_view rest = path.substr(root.size());
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    return rest;
}

// The group's path in /proc/self/cgroup: version 2's "0::path" line, or the
// line of version 1's memory controller.
std::optional<std::string_view> group_path(std::string_view proc_self_cgroup, bool v2) {
    std::optional<std::string_view> found;
    for_each_line(proc_self_cgroup, [&](std::string_view line) {
        const std::size_t first = line.find(':');
        if (found || first == std::string_view::npos) return;
        const std::size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos) return;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const bool match = v2 ? id == "0" && controllers.empty() : lists(controllers, "memory");
        if (match) found = line.substr(second + 1);
    });
    return found;
}

// The mount of the hierarchy: version 2's, or version 1's holding the memory
// controller; of several, the first that shows `path`.
std::optional<Mount> hierarchy_mount(std::string_view mountinfo, bool v2, std::string_view path) {
    std::optional<Mount> first;
    std::optional<Mount> showing;
    for_each_line(mountinfo, [&](std::string_view line) {
        if (showing) return;
        // id parent major:minor root point options [optional...] - type source super-options
        const std::vector<std::string_view> fields = fields_of(line);
        const auto separator = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (separator - fields.begin() < 6 || fields.end() - separator < 4) return;
        const std::string_view type = separator[1];
        const bool match = v2 ? type == "cgroup2" : type == "cgroup" && lists(separator[3], "memory");
        if (!match) return;
        Mount mount{unescaped(fields[3]), unescaped(fields[4])};
        if (below(path, mount.root)) {
            showing = std::move(mount);
        } else if (!first) {
            first = std::move(mount);
        }
    });
    return showing ? showing : first;
}

std::optional<std::size_t> read_limit_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    char buffer[64];
    in.read(buffer, sizeof buffer);
    return parse_cgroup_limit(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
}

// The groups with a limit from the group's own directory up to the mount's.
void collect_limited(const Mount& mount, std::string_view path, bool v2, std::vector<LimitedGroup>& groups) {
    // A group the mount does not show, or a path leaving it (a group outside
    // the process's namespace reads as "/.."), takes the mount's own root.
    std::string_view rest = below(path, mount.root).value_or(std::string_view{});
    if (rest.find("/..") != std::string_view::npos) rest = {};
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    for (;;) {
        std::string directory = mount.point;
        directory.append(rest).append("/");
        if (const std::optional<std::size_t> limit =
                read_limit_file(directory + (v2 ? "memory.max" : "memory.limit_in_bytes"))) {
            groups.push_back({*limit, directory + (v2 ? "memory.current" : "memory.usage_in_bytes"),
                              directory + "memory.stat", v2 ? "inactive_file" : "total_inactive_file"});
        }
        if (rest.empty()) break;
        rest = rest.substr(0, rest.rfind('/'));
    }
}

// The first `capacity` bytes of the file at `path` into `buffer`, with
// system calls alone (no heap: the budget is read where memory is short);
// their count, or none where the file cannot be read.
std::optional<std::size_t> read_into(const char* path, char* buffer, std::size_t capacity) noexcept {
#if defined(__unix__) || defined(__APPLE__)
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::size_t length = 0;
    bool failed = false;
    while (length < capacity) {
        const ssize_t n = ::read(fd, buffer + length, capacity - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (failed) return std::nullopt;
    return length;
#else
    (void)path;
    (void)buffer;
    (void)capacity;
    return std::nullopt;
#endif
}

// A file holding one count (memory.current, memory.usage_in_bytes).
std::optional<std::uint64_t> count_of(std::string_view text) noexcept {
    text = trimmed(text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// memory.stat and /proc/meminfo hold a few kilobytes; a field past this is
// read as missing.
constexpr std::size_t STAT_BUFFER = 8192;

}  // namespace

std::optional<std::size_t> parse_cgroup_limit(std::string_view text) noexcept {
    const std::optional<std::uint64_t> value = count_of(text);
    if (!value || *value >= NO_LIMIT_FROM) return std::nullopt;
    return static_cast<std::size_t>(std::min<std::uint64_t>(*value, NONE));
}

std::optional<std::uint64_t> field_value(std::string_view text, std::string_view key) noexcept {
    std::optional<std::uint64_t> found;
    for_each_line(text, [&](std::string_view line) {
        if (found || line.substr(0, key.size()) != key) return;
        line.remove_prefix(key.size());
        if (line.empty() || (line.front() != ' ' && line.front() != ':' && line.front() != '\t')) return;
        if (line.front() == ':') line.remove_prefix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error == std::errc{} && (end == line.data() + line.size() || *end == ' ' || *end == '\r'))
            found = value;
    });
    return found;
}

std::optional<std::size_t> parse_meminfo(std::string_view text) noexcept {
    const std::optional<std::uint64_t> available = field_value(text, "MemAvailable");
    if (!available) return std::nullopt;
    // both in kB; no swap counts as none free
    const std::uint64_t swap = field_value(text, "SwapFree").value_or(0);
    const auto kib = [](std::uint64_t k) { return saturating_mul(static_cast<std::size_t>(k), 1024); };
    return saturating_add(kib(*available), kib(swap));
}

std::optional<std::size_t> available_memory(const char* path) noexcept {
    char buffer[STAT_BUFFER];
    const std::optional<std::size_t> length = read_into(path, buffer, sizeof buffer);
    if (!length) return std::nullopt;
    return parse_meminfo(std::string_view(buffer, *length));
}

std::vector<LimitedGroup> limited_groups(std::string_view proc_self_cgroup, std::string_view mountinfo) {
    std::vector<LimitedGroup> groups;
    for (const bool v2 : {true, false}) {
        const std::optional<std::string_view> path = group_path(proc_self_cgroup, v2);
        if (!path) continue;
        const std::optional<Mount> mount = hierarchy_mount(mountinfo, v2, *path);
        if (!mount) continue;
        collect_limited(*mount, *path, v2, groups);
    }
    return groups;
}

std::optional<std::size_t> cgroup_memory_limit(std::string_view proc_self_cgroup, std::string_view mountinfo) {
    std::optional<std::size_t> least;
    for (const LimitedGroup& group : limited_groups(proc_self_cgroup, mountinfo))
        least = least ? std::min(*least, group.limit) : group.limit;
    return least;
}

std::size_t group_room(std::size_t limit, std::uint64_t usage, std::uint64_t cache) noexcept {
    const std::uint64_t held = usage - std::min(usage, cache);
    return held < limit ? limit - static_cast<std::size_t>(held) : 0;
}

std::optional<std::size_t> cgroup_room(const std::vector<LimitedGroup>& groups) noexcept {
    std::optional<std::size_t> least;
    char buffer[STAT_BUFFER];
    for (const LimitedGroup& group : groups) {
        std::uint64_t usage = 0;
        std::uint64_t cache = 0;
        if (const std::optional<std::size_t> length = read_into(group.usage_file.c_str(), buffer, 64)) {
            usage = count_of(std::string_view(buffer, *length)).value_or(0);
            // the cache is only subtracted from a usage that was read
            if (usage > 0) {
                if (const std::optional<std::size_t> stat = read_into(group.stat_file.c_str(), buffer, sizeof buffer))
                    cache = field_value(std::string_view(buffer, *stat), group.cache_key).value_or(0);
            }
        }
        const std::size_t room = group_room(group.limit, usage, cache);
        least = least ? std::min(*least, room) : room;
    }
    return least;
}

std::size_t budget_of(const MemoryState& state) noexcept {
    const auto room = [](const std::optional<std::size_t>& limit, std::size_t used) {
        if (!limit) return NONE;
        return *limit > used ? *limit - used : 0;
    };
    return std::min({state.available, state.cgroup_room.value_or(NONE),
                     room(state.address_space_limit, state.address_space_used),
                     room(state.data_limit, state.data_used)});
}

namespace {

std::size_t read_physical_memory() noexcept {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGE_SIZE)
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page_size > 0)
        return saturating_mul(static_cast<std::size_t>(pages), static_cast<std::size_t>(page_size));
#endif
    return std::numeric_limits<std::size_t>::max();
}

std::string whole_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Found once: a group's limit changes only by an administrator's hand, and
// finding the groups takes tens of microseconds; their usage is read at each
// check.
std::vector<LimitedGroup> find_limited_groups() noexcept {
#if defined(__linux__)
    try {
        return limited_groups(whole_file("/proc/self/cgroup"), whole_file("/proc/self/mountinfo"));
    } catch (...) {
    }
#endif
    return {};
}

const std::vector<LimitedGroup>& process_groups() noexcept {
    static const std::vector<LimitedGroup> groups = find_limited_groups();
    return groups;
}

#if defined(__unix__) || defined(__APPLE__)
std::optional<std::size_t> soft_limit(int resource) noexcept {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::size_t>(std::min<std::uint64_t>(limit.rlim_cur, std::numeric_limits<std::size_t>::max()));
}
#endif

// The process's mapped size and its data segment with the stack, as the
// kernel counts them against the two limits, from /proc/self/statm: no heap,
// a few microseconds. Left at 0 where it cannot be read.
void read_mapped(MemoryState& state) noexcept {
#if defined(__linux__)
    char buffer[256];
    const std::optional<std::size_t> read = read_into("/proc/self/statm", buffer, sizeof buffer);
    if (!read) return;
    const std::size_t length = *read;
    // pages: size resident shared text lib data dirty
    std::uint64_t fields[6] = {};
    const char* at = buffer;
    const char* const end = buffer + length;
    for (std::uint64_t& field : fields) {
        while (at < end && *at == ' ') ++at;
        const auto [next, error] = std::from_chars(at, end, field);
        if (error != std::errc{}) return;
        at = next;
    }
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (page_size <= 0) return;
    const auto page = static_cast<std::size_t>(page_size);
    state.address_space_used = saturating_mul(static_cast<std::size_t>(fields[0]), page);
    state.data_used = saturating_mul(static_cast<std::size_t>(fields[5]), page);
#else
    (void)state;
#endif
}

}  // namespace

}  // namespace memory_budget_detail

std::size_t physical_memory_bytes() noexcept {
    static const std::size_t bytes = memory_budget_detail::read_physical_memory();
    return bytes;
}

std::size_t memory_budget_bytes() noexcept {
    using namespace memory_budget_detail;
    MemoryState state;
    // where /proc/meminfo cannot be read, the machine's whole memory
    state.available = available_memory("/proc/meminfo").value_or(physical_memory_bytes());
    state.cgroup_room = cgroup_room(process_groups());
#if defined(__unix__) || defined(__APPLE__)
    // two system calls; what is mapped only under a limit
    state.address_space_limit = soft_limit(RLIMIT_AS);
    state.data_limit = soft_limit(RLIMIT_DATA);
    if (state.address_space_limit || state.data_limit) read_mapped(state);
#endif
    return budget_of(state);
}

bool fits_in_memory(std::size_t bytes, std::size_t budget) noexcept {
    return bytes < SMALLEST_CHECKED_REQUEST || saturating_add(bytes, UNCOUNTED_BYTES) <= budget;
}

bool fits_in_memory(std::size_t bytes) noexcept {
    return bytes < SMALLEST_CHECKED_REQUEST || fits_in_memory(bytes, memory_budget_bytes());
}

namespace {

using SizeText = std::array<char, 48>;

// What a refusal says of UNCOUNTED_BYTES.
constexpr const char* ALLOWANCE_TEXT = "a 1 MiB allowance for page rounding and small objects";
static_assert(UNCOUNTED_BYTES == std::size_t{1} << 20, "ALLOWANCE_TEXT names 1 MiB");

// "24000001048576 bytes (21.8 TiB)": a byte count a reader takes in at a glance.
SizeText size_text(std::size_t bytes) noexcept {
    constexpr const char* UNITS[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    SizeText text{};
    if (bytes < 1024) {
        std::snprintf(text.data(), text.size(), "%zu bytes", bytes);
        return text;
    }
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(UNITS)) value /= 1024.0, ++unit;
    std::snprintf(text.data(), text.size(), "%zu bytes (%.1f %s)", bytes, value, UNITS[unit]);
    return text;
}

}  // namespace

MemoryRefusal::MemoryRefusal(std::size_t bytes, std::size_t budget, std::string_view purpose) noexcept {
    // the size as the calculation counted it, then the allowance the check
    // adds, so that a reader can tell the two apart
    const SizeText bytes_text = size_text(bytes);
    const SizeText budget_text = size_text(budget);
    std::snprintf(message_.data(), message_.size(), "requested %s for %.*s and %s; about %s available",
                  bytes == std::numeric_limits<std::size_t>::max() ? "more bytes than a size can count"
                                                                   : bytes_text.data(),
                  static_cast<int>(std::min<std::size_t>(purpose.size(), 96)), purpose.data(), ALLOWANCE_TEXT,
                  budget_text.data());
}

void require_memory(std::size_t bytes, std::size_t budget, std::string_view purpose) {
    if (!fits_in_memory(bytes, budget)) throw MemoryRefusal(bytes, budget, purpose);
}

void require_memory(std::size_t bytes, std::string_view purpose) {
    if (bytes < SMALLEST_CHECKED_REQUEST) return;  // the budget is not worth reading
    require_memory(bytes, memory_budget_bytes(), purpose);
}

}  // namespace orvane
