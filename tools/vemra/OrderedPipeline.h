// Work that is read in order, processed on several threads and written in
// the order it was read: the reader fills items, workers process them in any
// order, the writer takes them back in input order. A fixed number of items
// circulate, so memory holds only the items in flight; the threads meet only
// at one lock, once per item and stage.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vemra::batch {

// Items travel reader -> workers -> writer; at most `capacity` are in flight.
// `Item` has a std::uint64_t `sequence`, its place in the input.
template <class Item>
class OrderedPipeline {
public:
    explicit OrderedPipeline(std::size_t capacity) {
        for (std::size_t k = 0; k < capacity; ++k) free_.push_back(std::make_unique<Item>());
    }

    // An item to fill; null once stopped.
    std::unique_ptr<Item> TakeFree() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !free_.empty() || stopped_; });
        if (stopped_) return nullptr;
        auto item = std::move(free_.front());
        free_.pop_front();
        return item;
    }
    void Submit(std::unique_ptr<Item> item) {
        std::lock_guard lock(mutex_);
        ++submitted_;
        work_.push_back(std::move(item));
        changed_.notify_all();
    }
    void EndOfInput() {
        std::lock_guard lock(mutex_);
        inputEnded_ = true;
        changed_.notify_all();
    }
    // Stops everyone: after an error, nothing more is read or written.
    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    // An item to process; null when there is no more work.
    std::unique_ptr<Item> TakeWork() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !work_.empty() || inputEnded_ || stopped_; });
        if (stopped_ || work_.empty()) return nullptr;
        auto item = std::move(work_.front());
        work_.pop_front();
        return item;
    }
    void Done(std::unique_ptr<Item> item) {
        std::lock_guard lock(mutex_);
        done_[item->sequence] = std::move(item);
        changed_.notify_all();
    }
    // The next item in input order; null when there are no more.
    std::unique_ptr<Item> TakeInOrder(std::uint64_t sequence) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [&] { return done_.count(sequence) || stopped_ || (inputEnded_ && sequence >= submitted_); });
        if (stopped_ || !done_.count(sequence)) return nullptr;
        auto item = std::move(done_[sequence]);
        done_.erase(sequence);
        return item;
    }
    void Recycle(std::unique_ptr<Item> item) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(item));
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Item>> free_;
    std::deque<std::unique_ptr<Item>> work_;
    std::map<std::uint64_t, std::unique_ptr<Item>> done_;
    std::uint64_t submitted_ = 0;
    bool inputEnded_ = false;
    bool stopped_ = false;
};

// What a source put in an item.
enum class Filled {
    Nothing,  // the input has ended; the item stays empty
    Some,     // the item holds input, and more may follow
    Last,     // the item holds the input's last part
};

// Runs the stages over a pipeline of `capacity` items:
//   source.Fill(Item&) -> Filled             on the calling thread,
//   makeWorker() -> worker, worker.Process(Item&)   on `workers` threads, each
//                                            with a worker of its own,
//   sink.Write(Item&) for each item in input order, then sink.Finish() once
//                                            all are written, on one thread.
// An exception in any stage stops all of them; once every thread has ended
// it is rethrown (the source's first, then the writer's, then a worker's).
template <class Item, class Source, class MakeWorker, class Sink>
void RunInOrder(std::size_t capacity, int workers, Source& source, MakeWorker makeWorker, Sink& sink) {
    OrderedPipeline<Item> pipeline(capacity);

    std::mutex workErrorMutex;
    std::exception_ptr workError;
    std::vector<std::thread> threads;
    for (int k = 0; k < workers; ++k) {
        threads.emplace_back([&] {
            try {
                auto worker = makeWorker();
                while (std::unique_ptr<Item> item = pipeline.TakeWork()) {
                    worker.Process(*item);
                    pipeline.Done(std::move(item));
                }
            } catch (...) {
                std::lock_guard lock(workErrorMutex);
                if (!workError) workError = std::current_exception();
                pipeline.Stop();
            }
        });
    }

    std::exception_ptr writeError;
    std::thread writer([&] {
        try {
            for (std::uint64_t sequence = 0;; ++sequence) {
                std::unique_ptr<Item> item = pipeline.TakeInOrder(sequence);
                if (!item) break;
                sink.Write(*item);
                pipeline.Recycle(std::move(item));
            }
            sink.Finish();
        } catch (...) {
            writeError = std::current_exception();
            pipeline.Stop();
        }
    });

    std::exception_ptr readError;
    try {
        for (std::uint64_t sequence = 0;; ++sequence) {
            std::unique_ptr<Item> item = pipeline.TakeFree();
            if (!item) break;
            item->sequence = sequence;
            const Filled filled = source.Fill(*item);
            if (filled == Filled::Nothing) {
                pipeline.Recycle(std::move(item));
                break;
            }
            pipeline.Submit(std::move(item));
            if (filled == Filled::Last) break;
        }
    } catch (...) {
        readError = std::current_exception();
        pipeline.Stop();
    }
    pipeline.EndOfInput();
    for (std::thread& thread : threads) thread.join();
    writer.join();
    if (readError) std::rethrow_exception(readError);
    if (writeError) std::rethrow_exception(writeError);
    if (workError) std::rethrow_exception(workError);
}

}  // namespace vemra::batch
