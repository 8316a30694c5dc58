// The results of the last few calls, by the bytes of their arguments. A
// spreadsheet asks for %B, %S, IR and the status of the same cells in four
// calls; the model runs for the first and the others are answered from here.
// Safe to use from several threads at once; a result is shared, never copied
// or changed once kept.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace vemra::capi {

template <class Result>
class RecentCalls {
public:
    // How many calls are kept, and the largest call kept, in rows: a memo
    // of a few spreadsheet ranges, not a second copy of a cohort.
    static constexpr std::size_t Calls = 8;
    static constexpr std::size_t MostRows = 1 << 20;

    // The kept result of a call with these arguments, or made by make() and
    // kept. make runs outside the lock, so calls with other arguments go on.
    template <class Make>
    std::shared_ptr<const Result> Find(const std::string& arguments, std::size_t rows, Make make) {
        if (auto kept = Kept(arguments)) return kept;
        std::shared_ptr<const Result> made = std::make_shared<const Result>(make());
        if (rows <= MostRows) Keep(arguments, made);
        return made;
    }

private:
    std::shared_ptr<const Result> Kept(const std::string& arguments) {
        const std::lock_guard lock(mutex_);
        for (auto it = calls_.begin(); it != calls_.end(); ++it) {
            if (it->first != arguments) continue;
            auto found = *it;
            calls_.erase(it);
            calls_.push_front(found);
            return found.second;
        }
        return nullptr;
    }

    void Keep(const std::string& arguments, std::shared_ptr<const Result> result) {
        const std::lock_guard lock(mutex_);
        calls_.emplace_front(arguments, std::move(result));
        if (calls_.size() > Calls) calls_.pop_back();
    }

    std::mutex mutex_;
    std::deque<std::pair<std::string, std::shared_ptr<const Result>>> calls_;  // the latest first
};

}  // namespace vemra::capi
