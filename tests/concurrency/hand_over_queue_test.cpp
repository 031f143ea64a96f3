#include <concurrency/HandOverQueue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

namespace {

// What a consumer on another thread took, in order, until the queue gave nothing.
std::vector<int> TakeAll(HandOverQueue<int>& queue) {
    std::vector<int> taken;
    while (std::optional<int> item = queue.Pop()) {
        taken.push_back(*item);
    }
    return taken;
}

TEST(HandOverQueue, HandsEveryItemOnInOrderThroughARoomOfOne) {
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{3}, HandOverQueue<int>::Unbounded}) {
        HandOverQueue<int> queue(capacity);
        std::vector<int> taken;
        std::thread consumer([&] { taken = TakeAll(queue); });
        std::vector<int> pushed;
        for (int i = 0; i < 5000; ++i) {
            ASSERT_TRUE(queue.Push(i));
            pushed.push_back(i);
        }
        queue.Close();
        consumer.join();
        EXPECT_EQ(taken, pushed) << "capacity " << capacity;
        EXPECT_TRUE(queue.Over());
    }
}

TEST(HandOverQueue, ClosedGivesWhatWaitsThenNothingAndRefusesMore) {
    HandOverQueue<int> queue(4);
    ASSERT_TRUE(queue.Push(1));
    ASSERT_TRUE(queue.Push(2));
    queue.Close();
    EXPECT_FALSE(queue.Push(3));
    EXPECT_FALSE(queue.Over());
    EXPECT_EQ(TakeAll(queue), (std::vector<int>{1, 2}));
    EXPECT_TRUE(queue.Over());
    EXPECT_EQ(queue.TryPop(), std::nullopt);
}

// A producer waiting for room is let go by a drop, by its abandoned flag, and never hands on after.
TEST(HandOverQueue, AWaitingProducerIsLetGoByADropOrItsAbandonedFlag) {
    for (const bool byFlag : {false, true}) {
        HandOverQueue<int> queue(1);
        std::atomic<bool> abandoned{false};
        ASSERT_TRUE(queue.Push(1));
        std::optional<bool> pushed;
        std::thread producer([&] { pushed = queue.Push(2, &abandoned); });
        if (byFlag) {
            abandoned = true;
        } else {
            queue.Drop();
        }
        producer.join();
        EXPECT_EQ(pushed, false) << (byFlag ? "abandoned" : "dropped");
        EXPECT_EQ(queue.Over(), !byFlag);
        if (byFlag) {
            EXPECT_EQ(queue.TryPop(), 1);
            EXPECT_EQ(queue.TryPop(), std::nullopt);
        }
    }
}

TEST(HandOverQueue, DroppedGivesNothingMoreAndLetsAWaitingConsumerGo) {
    HandOverQueue<int> queue;
    std::vector<int> taken{-1};
    std::thread consumer([&] { taken = TakeAll(queue); });
    queue.Drop();
    consumer.join();
    EXPECT_TRUE(taken.empty());
    EXPECT_FALSE(queue.Push(1));
    EXPECT_TRUE(queue.Dropped());
}

// Drain returns once the consumer is done with every item, not once it has popped them.
TEST(HandOverQueue, DrainWaitsUntilEveryItemIsDoneWith) {
    HandOverQueue<int> queue;
    std::size_t finished = 0;  // the consumer's; read after Drain
    std::thread consumer([&] {
        while (queue.Pop()) {
            ++finished;
            queue.Done();
        }
    });
    for (int i = 0; i < 1000; ++i) {
        queue.Push(i);
    }
    queue.Drain();
    EXPECT_EQ(finished, 1000u);
    queue.Close();
    consumer.join();
}

// A producer that hands on while it holds what the consumer takes before it pops waits for room
// first: the room it saw stays its own.
TEST(HandOverQueue, RoomWaitedForStaysTheSingleProducers) {
    HandOverQueue<int> queue(2);
    std::vector<int> taken;
    std::thread consumer([&] { taken = TakeAll(queue); });
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(queue.WaitForRoom());
        ASSERT_TRUE(queue.Push(i));
    }
    queue.Close();
    consumer.join();
    EXPECT_EQ(taken.size(), 2000u);
    EXPECT_FALSE(queue.WaitForRoom());
}

}  // namespace
