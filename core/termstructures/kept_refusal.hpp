// KeptRefusal: a bootstrap's refusal, kept until one of its inputs changes.
//
// A refusal, with the search for its evidence, can cost tens of builds of
// the strip, and after one every helper's quote error asks the curve again.
// The refusal is kept with the count of notifications the curve had received
// when the refused calculation began (LazyObject::changes); while that count
// stands, nothing the bootstrap reads has changed (a quote, a date, the
// evaluation date, a linked handle all notify), so a new calculation answers
// with the kept error at the cost of a lookup. A notification during the
// calculation moves the count, and the refusal then holds for nothing. Only
// a CoreError is kept: an interrupt or an allocation failure keeps nothing.
// A bootstrap that calls back into user code (extra dates, penalties) keeps
// nothing either: a callable notifies nobody when what it answers changes.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "core/error.hpp"

namespace orvane {

class KeptRefusal {
public:
    // Throws the refusal kept at `changes` notifications, or runs
    // `calculation`, keeping the CoreError it throws (then rethrown) with
    // `changes`, read before it began. Without a count (inputs that cannot
    // notify, such as callables) nothing is kept.
    template <class F>
    void run(std::optional<std::uint64_t> changes, F&& calculation) const {
        if (kept_ && changes && kept_->changes == *changes) throw kept_->error;
        kept_.reset();
        try {
            std::forward<F>(calculation)();
        } catch (const CoreError& refusal) {
            if (changes) keep(*changes, refusal);
            throw;
        }
    }

private:
    void keep(std::uint64_t changes, const CoreError& refusal) const noexcept {
        try {
            kept_.emplace(Kept{changes, refusal});
        } catch (const std::bad_alloc&) {
            // nothing kept: the next read solves again
        }
    }

    struct Kept {
        std::uint64_t changes;
        CoreError error;
    };
    mutable std::optional<Kept> kept_;
};

}  // namespace orvane
