// The ordered pipeline on its own: items finish out of order on several
// workers and still reach the writer in input order; an error in any stage
// ends every thread and comes back to the caller; no input writes nothing.
#include "OrderedPipeline.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace vemra::batch {
namespace {

struct Item {
    std::uint64_t sequence = 0;
    int value = 0;
    int result = 0;
};

// Numbers 0..count-1, one an item; `failAt` makes that item's stage throw.
struct Source {
    int count = 0;
    int failAt = -1;
    int next = 0;
    Filled Fill(Item& item) {
        if (next == count) return Filled::Nothing;
        if (next == failAt) throw std::runtime_error("read failed");
        item.value = next++;
        return Filled::Some;
    }
};

// Squares the value; the earlier items take longest, so later ones finish first.
struct Worker {
    int count = 0;
    int failAt = -1;
    void Process(Item& item) {
        if (item.value == failAt) throw std::runtime_error("work failed");
        std::this_thread::sleep_for(std::chrono::microseconds(200 * ((count - item.value) % 5)));
        item.result = item.value * item.value;
    }
};

struct Sink {
    int failAt = -1;
    std::vector<int> written;  // the values, in the order written
    bool finished = false;
    void Write(const Item& item) {
        if (item.value == failAt) throw std::runtime_error("write failed");
        EXPECT_EQ(item.result, item.value * item.value);
        written.push_back(item.value);
    }
    void Finish() { finished = true; }
};

struct Outcome {
    std::vector<int> written;
    bool finished;
    std::string error;  // empty when the run succeeded
};

class OrderedPipelineTest : public testing::Test {
protected:
    Outcome RunItems(int count, int workers, std::size_t capacity) {
        Worker worker{count, workFailAt_};
        try {
            RunInOrder<Item>(
                capacity, workers, source_, [&] { return worker; }, sink_);
        } catch (const std::runtime_error& error) {
            return {sink_.written, sink_.finished, error.what()};
        }
        return {sink_.written, sink_.finished, ""};
    }

    Source source_;
    Sink sink_;
    int workFailAt_ = -1;
};

std::vector<int> Upto(int count) {
    std::vector<int> values;
    for (int k = 0; k < count; ++k) values.push_back(k);
    return values;
}

// A prefix of 0, 1, 2, ...: nothing skipped, nothing out of order.
bool IsInputPrefix(const std::vector<int>& written) {
    return written == Upto(static_cast<int>(written.size()));
}

struct OrderCase {
    const char* name;
    int items;
    int workers;
    std::size_t capacity;
};

class InOrder : public OrderedPipelineTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(InOrder, EveryItemIsWrittenOnceInInputOrder) {
    const OrderCase& c = GetParam();
    source_.count = c.items;
    const Outcome run = RunItems(c.items, c.workers, c.capacity);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.written, Upto(c.items));
    EXPECT_TRUE(run.finished);
}

INSTANTIATE_TEST_SUITE_P(OrderedPipeline, InOrder,
                         testing::Values(OrderCase{"OneWorker", 40, 1, 3}, OrderCase{"FourWorkers", 200, 4, 12},
                                         OrderCase{"MoreWorkersThanItems", 3, 8, 24},
                                         OrderCase{"OneItemInFlight", 30, 4, 1}, OrderCase{"NoInput", 0, 4, 12}),
                         vemra::test::CaseName());

TEST_F(OrderedPipelineTest, LastItemEndsTheInputWithoutAnotherFill) {
    struct OneShot {
        int fills = 0;
        Filled Fill(Item& item) {
            item.value = fills++;
            return fills == 2 ? Filled::Last : Filled::Some;
        }
    } source;
    RunInOrder<Item>(
        4, 2, source, [] { return Worker{2}; }, sink_);
    EXPECT_EQ(source.fills, 2);
    EXPECT_EQ(sink_.written, Upto(2));
}

enum class Stage { Read, Work, Write };

struct ErrorCase {
    const char* name;
    Stage stage;
    const char* message;
};

class StageError : public OrderedPipelineTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(StageError, StopsTheRunAndReachesTheCaller) {
    constexpr int Items = 200, FailAt = 37, InFlight = 12;
    const ErrorCase& c = GetParam();
    source_.count = Items;
    if (c.stage == Stage::Read) source_.failAt = FailAt;
    if (c.stage == Stage::Work) workFailAt_ = FailAt;
    if (c.stage == Stage::Write) sink_.failAt = FailAt;

    const Outcome run = RunItems(Items, 4, InFlight);
    EXPECT_EQ(run.error, c.message);
    // Whatever was written before the error is the input's start, and
    // nothing at or after the failing item.
    EXPECT_TRUE(IsInputPrefix(run.written));
    EXPECT_LE(run.written.size(), static_cast<std::size_t>(FailAt));
    // Reading stops once the items in flight are used up.
    EXPECT_LE(source_.next, FailAt + InFlight);
}

INSTANTIATE_TEST_SUITE_P(OrderedPipeline, StageError,
                         testing::Values(ErrorCase{"InReading", Stage::Read, "read failed"},
                                         ErrorCase{"InAWorker", Stage::Work, "work failed"},
                                         ErrorCase{"InWriting", Stage::Write, "write failed"}),
                         vemra::test::CaseName());

}  // namespace
}  // namespace vemra::batch
