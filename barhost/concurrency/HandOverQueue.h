// The one hand-over between threads: items made on one side, taken in order on the other, with room
// for a bounded number waiting (a producer that runs ahead waits), closed by the producer when it has
// no more and dropped by the consumer when it takes no more. One mutex and one condition variable;
// every wait is on them, but for a consumer that cannot say it stopped (see Push).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

template <typename Item>
class HandOverQueue {
public:
    static constexpr std::size_t Unbounded = std::numeric_limits<std::size_t>::max();

    // At most capacity items wait to be taken (at least one).
    explicit HandOverQueue(std::size_t capacity = Unbounded) : capacity_(capacity < 1 ? 1 : capacity) {}
    HandOverQueue(const HandOverQueue&) = delete;
    HandOverQueue& operator=(const HandOverQueue&) = delete;

    // Producer. Waits for room, then hands item on; false, and item is dropped, once the queue is
    // closed or dropped. With abandoned: also false once it is set, looked at every 10 ms while
    // waiting, for a consumer that can only set an atomic (a crash handler, which may not notify).
    bool Push(Item item, const std::atomic<bool>* abandoned = nullptr) {
        std::unique_lock lock(mutex_);
        if (!AwaitRoom(lock, abandoned)) {
            return false;
        }
        items_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }

    // Producer: hands item on if there is room now, without waiting; false, and item left as it is,
    // when there is none or the queue is closed or dropped (for things handed back to be used again,
    // which may as well be let go).
    bool TryPush(Item& item) {
        const std::lock_guard lock(mutex_);
        if (closed_ || items_.size() >= capacity_) {
            return false;
        }
        items_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }

    // Producer. Waits for room without taking it: for a producer that must make its next item while
    // it holds something the consumer also takes before it pops (a single producer's room stays).
    bool WaitForRoom() {
        std::unique_lock lock(mutex_);
        return AwaitRoom(lock, nullptr);
    }

    // Producer: no more items come. Those waiting are still taken.
    void Close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    // Consumer. Waits for the next item; nothing once the queue is closed and every item taken, or
    // dropped.
    std::optional<Item> Pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !items_.empty() || closed_ || dropped_; });
        return Take();
    }

    // Consumer: the next item if one waits, without waiting.
    std::optional<Item> TryPop() {
        const std::lock_guard lock(mutex_);
        return Take();
    }

    // Consumer, for a producer that must be able to wait for it (Drain): the item it popped last is
    // finished with.
    void Done() {
        const std::lock_guard lock(mutex_);
        --inHand_;
        changed_.notify_all();
    }

    // Producer: waits until every item handed on is popped and Done, or the queue is dropped.
    void Drain() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return (items_.empty() && inHand_ == 0) || dropped_; });
    }

    // Consumer (or whoever ends the work): no more items are taken. Those waiting go, pushes are
    // refused, Pop gives nothing.
    void Drop() {
        std::deque<Item> dropped;
        {
            const std::lock_guard lock(mutex_);
            dropped_ = true;
            closed_ = true;
            dropped.swap(items_);
            changed_.notify_all();
        }
    }

    // Closed by the producer and every item taken, or dropped: nothing more will be popped.
    bool Over() const {
        const std::lock_guard lock(mutex_);
        return dropped_ || (closed_ && items_.empty());
    }

    bool Dropped() const {
        const std::lock_guard lock(mutex_);
        return dropped_;
    }

private:
    bool AwaitRoom(std::unique_lock<std::mutex>& lock, const std::atomic<bool>* abandoned) {
        const auto ready = [&] {
            return items_.size() < capacity_ || closed_ || (abandoned != nullptr && abandoned->load());
        };
        if (abandoned == nullptr) {
            changed_.wait(lock, ready);
        } else {
            while (!ready()) {
                changed_.wait_for(lock, std::chrono::milliseconds(10));
            }
        }
        return !closed_ && (abandoned == nullptr || !abandoned->load());
    }

    std::optional<Item> Take() {
        if (items_.empty() || dropped_) {
            return std::nullopt;
        }
        std::optional<Item> item(std::move(items_.front()));
        items_.pop_front();
        ++inHand_;
        changed_.notify_all();
        return item;
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    std::deque<Item> items_;
    std::size_t inHand_ = 0;  // popped and not yet Done
    bool closed_ = false;
    bool dropped_ = false;
};
