/*
 * Lets threads share results through one State guarded by its lock: a caller looks there for a
 * ready value, else leaves a Waiter in a map and sleeps with the lock released. Whoever publishes,
 * cancels, evicts or ends a turn changes the State and removes the waiters in one locked step,
 * then resumes them outside it. A caller stopped during its wait relies on that: if its entry is
 * still there it removes it and leaves, otherwise an answer is on its way and it takes that. Once
 * the registered readings are through with a page, its keyed entries, crops and pre tables are
 * dropped.
 */
#include "pipeline/SharedWork.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "pipeline/Waiter.h"
#include "platform/base/Error.h"
#include "platform/base/Uuid.h"
#include "platform/concurrency/Tasks.h"
#include "platform/concurrency/ThreadRun.h"

namespace vx {

namespace {

// How one run of keyed work ended: a value, or the error it threw.
struct Outcome {
    // Type-erased so that one table can hold results of different types; value<T> casts it back,
    // which is valid because erasedValue compares the type stored with the record first.
    std::shared_ptr<const void> value;
    std::exception_ptr error;
};

Outcome cancelledOutcome() {
    return Outcome{nullptr, std::make_exception_ptr(Cancelled())};
}

std::shared_ptr<const void> unwrap(const Outcome& outcome) {
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return outcome.value;
}

// One run for one key. The task table and each caller waiting on the run hold it by shared
// pointer, so an entry dropped from the table can still answer the callers it already has.
struct InFlight {
    explicit InFlight(std::type_index valueType)
        : type(valueType) {}

    std::type_index type;
    // Kept so that the last caller to leave can ask the run to stop.
    std::optional<ThreadRun> task;
    std::unordered_map<Uuid, std::shared_ptr<Waiter<Outcome>>> waiters;
    // The callers still interested in the result, filled and emptied together with `waiters`. When
    // a stopped caller leaves this empty before the run has ended, nobody needs the run any more.
    std::unordered_set<Uuid> activeWaiterIDs;
    // Set under the State lock in the same step that empties `waiters`, so a caller sees either no
    // result and a place to wait, or the result itself.
    std::optional<Outcome> completedResult;
};

using TablesWaiter = Waiter<std::vector<ExtractedTable>>;
using InfoWaiter = Waiter<SharedWork::DefaultTablesInfo>;
using TurnWaiter = Waiter<bool>;

} // namespace

namespace {

// With the lock held: removes the page's waiters from the map and hands them
// out, to be resumed once the lock is released.
template <typename Map> auto takeWaiters(Map& waitersByPage, int page) {
    std::vector<typename Map::mapped_type::mapped_type> taken;
    // Extracting the node takes the page's whole entry out at once; a page without waiters gives
    // an empty handle and an empty list.
    if (auto node = waitersByPage.extract(page)) {
        for (auto& [id, waiter] : node.mapped())
            taken.push_back(std::move(waiter));
    }
    return taken;
}

} // namespace

struct SharedWork::State {
    mutable std::mutex lock;
    // Holds running and successfully finished work alike. An entry goes when its page is evicted,
    // its run fails, its last waiter leaves early, or the same key is asked for with another type.
    std::unordered_map<std::string, std::shared_ptr<InFlight>> tasks;
    // A hit is a request that found a matching entry, whether finished or still running; a miss is
    // one that started a run.
    Counts counts;
    // Misses count the crops added, hits the lookups that found one; a lookup that finds nothing
    // changes neither.
    Counts cropCounts;
    std::map<int, std::vector<InspectedCrop>> recoveryCrops;
    // Pages whose recovery turn is held. A page stays in here while the turn passes from one
    // holder to the next.
    std::set<int> pageRecoveryInFlight;
    // First come, first served. The ids let a stopped caller find its own place in the queue.
    std::map<int, std::deque<std::pair<Uuid, std::shared_ptr<TurnWaiter>>>> pageRecoveryWaiters;
    std::set<std::string> registeredReadings;
    // A cancelled reading counts as done with every page, including those it did not complete.
    std::set<std::string> cancelledReadings;
    std::map<int, std::set<std::string>> completedReadingsByPage;
    std::set<int> evictedPages;
    // Not touched by eviction, unlike the pre tables below, so the pair remains available after
    // the page's other entries are gone.
    std::map<int, DefaultTablesInfo> defaultPageTables;
    std::set<int> defaultTablesCancelled;
    std::map<int, std::unordered_map<Uuid, std::shared_ptr<InfoWaiter>>> defaultTableWaiters;
    std::map<int, std::vector<ExtractedTable>> defaultPrePageTables;
    std::set<int> defaultPreTablesCancelled;
    std::map<int, std::unordered_map<Uuid, std::shared_ptr<TablesWaiter>>> defaultPreTableWaiters;
    std::function<void()> waitingObserver;
    std::function<void(int)> evictedObserver;

    // With the lock held: whether every registered reading is past the page;
    // marks the page evicted so that it is evicted once.
    bool isPageFinished(int page) {
        // Without registered readings the loop below would find nothing unfinished and report any
        // page as finished, hence the early answer. Example: with a and b registered, page 2
        // completed by a, and b cancelled, the first call marks page 2 and returns true; a second
        // call returns false.
        if (registeredReadings.empty() || evictedPages.contains(page))
            return false;
        const auto completed = completedReadingsByPage.find(page);
        for (const std::string& reading : registeredReadings) {
            const bool done = (completed != completedReadingsByPage.end() &&
                               completed->second.contains(reading)) ||
                              cancelledReadings.contains(reading);
            if (!done)
                return false;
        }
        evictedPages.insert(page);
        return true;
    }

    // With the lock held; returns the pre-table waiters to resume with an
    // empty list once the lock is released.
    std::vector<std::shared_ptr<TablesWaiter>> evict(int page) {
        // Dropping the entry of a run still in progress does not stop it: its waiting callers hold
        // the record and get its outcome, while a later request for the key starts a new run.
        std::erase_if(tasks,
                      [page](const auto& entry) { return keyBelongsToPage(entry.first, page); });
        recoveryCrops.erase(page);
        defaultPrePageTables.erase(page);
        return takeWaiters(defaultPreTableWaiters, page);
    }
};

// Runs of keyed computations, kept so that the object can stop and join
// them; finished ones are let go as new ones start.
struct SharedWork::Workers {
    // Separate from the State lock. erasedValue calls add with the State lock held, so code
    // holding this mutex must not go on to take the State lock, or two threads could block each
    // other.
    std::mutex mutex;
    std::list<ThreadRun> running;

    void add(ThreadRun run) {
        std::scoped_lock guard(mutex);
        running.push_back(std::move(run));
    }

    void joinFinished() {
        std::scoped_lock guard(mutex);
        running.remove_if([](const ThreadRun& run) { return run.finished(); });
    }

    ~Workers() {
        std::list<ThreadRun> all;
        {
            // The list is moved out so that the joins below happen without the mutex; a run that
            // is still working may need it to start or tidy up further runs.
            std::scoped_lock guard(mutex);
            all.swap(running);
        }
        // Every run is asked to stop before the first join, so that they wind down side by side
        // and not one after another.
        for (ThreadRun& run : all)
            run.requestStop();
        // A computation can hold the last reference to the object through
        // what its work captured; it cannot join itself.
        for (ThreadRun& run : all)
            if (!run.runsOnThisThread())
                run.join();
    }
};

namespace {

// Call without the State lock, since a resumed caller may take it straight away.
template <typename W, typename V>
void resumeAll(std::vector<std::shared_ptr<W>>& waiters, const V& value) {
    for (auto& waiter : waiters)
        waiter->resume(value);
}

} // namespace

SharedWork::SharedWork()
    : state_(std::make_shared<State>())
    , workers_(std::make_unique<Workers>()) {}

// Defined here because destroying the members needs the complete Workers type, which the header
// only declares.
SharedWork::~SharedWork() = default;

void SharedWork::registerReadings(const std::vector<std::string>& names) {
    std::scoped_lock guard(state_->lock);
    state_->registeredReadings.insert(names.begin(), names.end());
}

void SharedWork::registerReading(const std::string& name) {
    registerReadings({name});
}

int SharedWork::readingCount() const {
    std::scoped_lock guard(state_->lock);
    return std::max(1, static_cast<int>(state_->registeredReadings.size()));
}

void SharedWork::setReadingCount(int count) {
    std::scoped_lock guard(state_->lock);
    // The starting index is the number of names already registered, read once. With none
    // registered and a count of 3 it adds reading-0, reading-1 and reading-2; with two other names
    // registered it adds just reading-2. A count at or below the current number adds nothing.
    for (int i = static_cast<int>(state_->registeredReadings.size()); i < count; ++i)
        state_->registeredReadings.insert("reading-" + std::to_string(i));
}

void SharedWork::completePage(int page, const std::string& reading) {
    bool finished = false;
    {
        std::scoped_lock guard(state_->lock);
        // An unregistered name is ignored, so it can neither finish a page nor leave a trace in
        // the completed sets.
        if (!state_->registeredReadings.contains(reading))
            return;
        state_->completedReadingsByPage[page].insert(reading);
        finished = state_->isPageFinished(page);
    }
    // evictPage takes the same lock, which is not recursive, so it has to wait until the block
    // above has released it. Since isPageFinished has already marked the page, two readings
    // finishing together cannot both get here for it.
    if (finished)
        evictPage(page);
}

void SharedWork::cancelReading(const std::string& reading) {
    std::vector<int> finished;
    {
        std::scoped_lock guard(state_->lock);
        if (!state_->registeredReadings.contains(reading))
            return;
        state_->cancelledReadings.insert(reading);
        // Looks at the pages that at least one reading has completed. If a has completed page 3
        // and b has not, cancelling b makes page 3 finished and evicts it.
        for (const auto& [page, readings] : state_->completedReadingsByPage) {
            if (state_->isPageFinished(page))
                finished.push_back(page);
        }
    }
    for (int page : finished)
        evictPage(page);
}

void SharedWork::evictPage(int page) {
    std::vector<std::shared_ptr<TablesWaiter>> released;
    std::function<void(int)> evicted;
    {
        std::scoped_lock guard(state_->lock);
        released = state_->evict(page);
        // The observer is copied under the lock and called after it, so it may call back into this
        // object and may be replaced meanwhile.
        evicted = state_->evictedObserver;
    }
    resumeAll(released, std::vector<ExtractedTable>{});
    if (evicted)
        evicted(page);
}

bool SharedWork::hasSharedWork(int page) const {
    std::scoped_lock guard(state_->lock);
    // Looks at keyed work alone; stored crops and default tables of the page do not count.
    return std::any_of(state_->tasks.begin(), state_->tasks.end(),
                       [page](const auto& entry) { return keyBelongsToPage(entry.first, page); });
}

SharedWork::Counts SharedWork::currentCounts() const {
    std::scoped_lock guard(state_->lock);
    return state_->counts;
}

SharedWork::Counts SharedWork::currentCropCounts() const {
    std::scoped_lock guard(state_->lock);
    return state_->cropCounts;
}

// The untyped core of value. A request either returns a stored result, joins a run in progress or
// starts one; in the last two cases it registers a waiter before the lock is released and then
// sleeps until the run or its own stop token wakes it.
std::shared_ptr<const void>
SharedWork::erasedValue(const std::string& key, std::type_index type,
                        std::function<std::shared_ptr<const void>(std::stop_token)> work,
                        std::stop_token stop) {
    if (stop.stop_requested())
        throw Cancelled();
    // Done before the State lock is taken, so that clearing away finished runs does not hold up
    // other callers.
    workers_->joinFinished();
    const Uuid id = Uuid::random();
    auto waiter = std::make_shared<Waiter<Outcome>>();
    std::shared_ptr<InFlight> record;
    std::function<void()> waiting;
    {
        std::scoped_lock guard(state_->lock);
        const auto found = state_->tasks.find(key);
        // A key found with another type is treated as a miss and its entry replaced, because
        // handing out its value would cast it to the wrong type. Callers waiting on the replaced
        // run still get their own outcome through the record they hold.
        if (found != state_->tasks.end() && found->second->type == type) {
            record = found->second;
            ++state_->counts.hits;
            // A finished record found in the table holds a value: a failing run removes its entry
            // in the same locked step that stores the error.
            if (record->completedResult) {
                const Outcome outcome = *record->completedResult;
                return unwrap(outcome);
            }
        } else {
            ++state_->counts.misses;
            record = std::make_shared<InFlight>(type);
            state_->tasks[key] = record;
            // The run belongs to no reading: it must not stop when the reading
            // that started it does, so it starts under a stop token of its own.
            StopTokenScope detached{std::stop_token()};
            // The run starts while the lock is held and needs that lock to publish, so it cannot
            // report before the waiter is registered below. It holds the State and the record
            // weakly, so that it does not keep them alive once the object is gone or everybody has
            // left.
            ThreadRun run = startThreadRun([weakState = std::weak_ptr<State>(state_),
                                            weakRecord = std::weak_ptr<InFlight>(record), key,
                                            work = std::move(work)](std::stop_token token) mutable {
                Outcome outcome;
                try {
                    outcome.value = work(token);
                } catch (...) {
                    // Any exception, a cancellation included, becomes part of the outcome and is
                    // thrown again in each waiting caller's own thread by unwrap.
                    outcome.error = std::current_exception();
                }
                // Dropping the work may drop the last reference to this object.
                work = nullptr;
                std::vector<std::shared_ptr<Waiter<Outcome>>> resumed;
                if (auto state = weakState.lock()) {
                    std::scoped_lock done(state->lock);
                    // Empty when the entry was dropped and no caller holds the record; the outcome
                    // is then discarded.
                    if (auto entry = weakRecord.lock()) {
                        entry->completedResult = outcome;
                        entry->activeWaiterIDs.clear();
                        if (outcome.error) {
                            // The key may by now belong to a newer run, for example after an
                            // eviction and a fresh request, so the entry is removed just when it
                            // is still this run's own.
                            const auto current = state->tasks.find(key);
                            if (current != state->tasks.end() && current->second == entry)
                                state->tasks.erase(current);
                        }
                        // Taking the waiters out under the lock settles the race with a caller
                        // that is stopping: if its id is missing it knows that this outcome will
                        // be handed to it.
                        for (auto& [waiterID, each] : entry->waiters)
                            resumed.push_back(std::move(each));
                        entry->waiters.clear();
                    }
                }
                resumeAll(resumed, outcome);
            });
            record->task = run;
            // Workers keeps its own handle, so the run can still be joined after its record has
            // gone.
            workers_->add(std::move(run));
        }
        record->activeWaiterIDs.insert(id);
        record->waiters[id] = waiter;
        waiting = state_->waitingObserver;
    }
    // Called once the waiter is registered and the lock is free, so whoever is told can publish or
    // stop at once without the wake-up being missed.
    if (waiting)
        waiting();

    if (auto outcome = waiter->waitUnlessStopped(stop))
        return unwrap(*outcome);

    // Stopped while waiting: leave, unless the outcome was handed over already.
    bool stillWaiting = false;
    {
        std::scoped_lock guard(state_->lock);
        record->activeWaiterIDs.erase(id);
        stillWaiting = record->waiters.erase(id) > 0;
        // With A and B waiting, A's stop leaves B active and the run goes on; when B stops too,
        // the entry is removed and the run asked to stop. Removing the entry in the same step
        // keeps a new request from joining a run that is being stopped.
        if (record->activeWaiterIDs.empty() && !record->completedResult) {
            const auto current = state_->tasks.find(key);
            if (current != state_->tasks.end() && current->second == record)
                state_->tasks.erase(current);
            if (record->task)
                record->task->requestStop();
        }
    }
    // The waiter is out of the map, so the run cannot answer it any more; it is resumed here with
    // a cancellation, which the wait below returns at once and unwrap throws.
    if (stillWaiting)
        waiter->resume(cancelledOutcome());
    return unwrap(waiter->wait());
}

void SharedWork::publishDefaultTables(int page, std::vector<ExtractedTable> pre,
                                      std::vector<ExtractedTable> post) {
    DefaultTablesInfo info{std::move(pre), std::move(post)};
    std::vector<std::shared_ptr<InfoWaiter>> released;
    {
        std::scoped_lock guard(state_->lock);
        // Storing the value and taking the waiters in one locked step leaves no gap: a caller
        // either finds the value or is among those released. Publishing a page again replaces its
        // earlier tables.
        state_->defaultPageTables[page] = info;
        released = takeWaiters(state_->defaultTableWaiters, page);
    }
    resumeAll(released, info);
}

void SharedWork::publishDefaultPreTables(int page, std::vector<ExtractedTable> pre) {
    std::vector<std::shared_ptr<TablesWaiter>> released;
    {
        std::scoped_lock guard(state_->lock);
        state_->defaultPrePageTables[page] = pre;
        released = takeWaiters(state_->defaultPreTableWaiters, page);
    }
    resumeAll(released, pre);
}

namespace {

// The waiting shared by both kinds of default tables: the stored value, else
// empty for a cancelled page or a stopped caller, else wait.
template <typename V, typename Stored, typename Waiters>
V awaitPublished(std::mutex& lock, int page, const Stored& stored, const std::set<int>& cancelled,
                 Waiters& waitersByPage, const std::function<void()>& waitingObserver,
                 std::stop_token stop) {
    {
        std::scoped_lock guard(lock);
        // A stored value is looked for first, so a caller whose stop is already set still gets
        // tables that are ready.
        if (const auto found = stored.find(page); found != stored.end())
            return found->second;
        if (cancelled.contains(page))
            return V{};
    }
    if (stop.stop_requested())
        return V{};
    const Uuid id = Uuid::random();
    auto waiter = std::make_shared<Waiter<V>>();
    std::function<void()> waiting;
    {
        std::scoped_lock guard(lock);
        // Checked again because the lock was free in between. A publication or cancellation in
        // that gap has already released its waiters, and one registered after it would be left
        // waiting.
        if (stop.stop_requested() || cancelled.contains(page))
            return V{};
        if (const auto found = stored.find(page); found != stored.end())
            return found->second;
        waitersByPage[page][id] = waiter;
        waiting = waitingObserver;
    }
    if (waiting)
        waiting();
    if (auto value = waiter->waitUnlessStopped(stop))
        return std::move(*value);
    bool stillWaiting = false;
    {
        std::scoped_lock guard(lock);
        if (const auto found = waitersByPage.find(page); found != waitersByPage.end()) {
            stillWaiting = found->second.erase(id) > 0;
            // The page's entry goes with its last waiter, so abandoned waits leave no empty maps
            // behind.
            if (found->second.empty())
                waitersByPage.erase(found);
        }
    }
    if (stillWaiting)
        return V{};
    // The entry was already taken by a publisher, a cancellation or an eviction, so its value is
    // certain to arrive and is returned despite the stop.
    return waiter->wait();
}

} // namespace

SharedWork::DefaultTablesInfo SharedWork::awaitDefaultTables(int page, std::stop_token stop) {
    return awaitPublished<DefaultTablesInfo>(
        state_->lock, page, state_->defaultPageTables, state_->defaultTablesCancelled,
        state_->defaultTableWaiters, state_->waitingObserver, std::move(stop));
}

std::vector<ExtractedTable> SharedWork::awaitDefaultPreTables(int page, std::stop_token stop) {
    return awaitPublished<std::vector<ExtractedTable>>(
        state_->lock, page, state_->defaultPrePageTables, state_->defaultPreTablesCancelled,
        state_->defaultPreTableWaiters, state_->waitingObserver, std::move(stop));
}

std::optional<SharedWork::DefaultTablesInfo> SharedWork::defaultTables(int page) const {
    std::scoped_lock guard(state_->lock);
    const auto found = state_->defaultPageTables.find(page);
    if (found == state_->defaultPageTables.end())
        return std::nullopt;
    return found->second;
}

void SharedWork::cancelDefaultTables(int page) {
    std::vector<std::shared_ptr<InfoWaiter>> released;
    {
        std::scoped_lock guard(state_->lock);
        state_->defaultTablesCancelled.insert(page);
        released = takeWaiters(state_->defaultTableWaiters, page);
    }
    resumeAll(released, DefaultTablesInfo{});
}

void SharedWork::cancelDefaultPreTables(int page) {
    std::vector<std::shared_ptr<TablesWaiter>> released;
    {
        std::scoped_lock guard(state_->lock);
        state_->defaultPreTablesCancelled.insert(page);
        released = takeWaiters(state_->defaultPreTableWaiters, page);
    }
    resumeAll(released, std::vector<ExtractedTable>{});
}

std::optional<std::pair<ExtractedTable, ExtractedTable>>
SharedWork::DefaultTablesInfo::pair(const ExtractedTable& table) const {
    // The lists are paired by index, so an index that just one of them has cannot give a pair:
    // with three pre and two post tables, indexes 0 and 1 are tried.
    const std::size_t count = std::min(pre.size(), post.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (sameRows(pre[i], table) || sameRows(post[i], table))
            return std::pair{pre[i], post[i]};
    }
    return std::nullopt;
}

// Takes the page's turn at once if it is free, else queues for it. Besides a stop,
// finishPageRecovery also ends the wait with false, and a caller given false must not call
// endPageRecovery.
bool SharedWork::beginPageRecovery(int page, std::stop_token stop) {
    const Uuid id = Uuid::random();
    auto waiter = std::make_shared<TurnWaiter>();
    std::function<void()> waiting;
    {
        std::scoped_lock guard(state_->lock);
        if (stop.stop_requested())
            return false;
        if (!state_->pageRecoveryInFlight.contains(page)) {
            state_->pageRecoveryInFlight.insert(page);
            return true;
        }
        state_->pageRecoveryWaiters[page].emplace_back(id, waiter);
        waiting = state_->waitingObserver;
    }
    if (waiting)
        waiting();
    if (auto turn = waiter->waitUnlessStopped(stop))
        return *turn;
    bool stillQueued = false;
    {
        std::scoped_lock guard(state_->lock);
        if (const auto found = state_->pageRecoveryWaiters.find(page);
            found != state_->pageRecoveryWaiters.end()) {
            auto& queue = found->second;
            const auto entry = std::find_if(queue.begin(), queue.end(), [&id](const auto& queued) {
                return queued.first == id;
            });
            if (entry != queue.end()) {
                queue.erase(entry);
                stillQueued = true;
            }
        }
    }
    // Still in the queue means that no turn was given, so there is nothing to hand back.
    if (stillQueued)
        return false;
    // The turn was handed over just as the caller stopped: it holds it now.
    return waiter->wait();
}

void SharedWork::onWaiting(std::function<void()> observer) {
    std::scoped_lock guard(state_->lock);
    state_->waitingObserver = std::move(observer);
}

void SharedWork::onEvicted(std::function<void(int page)> observer) {
    std::scoped_lock guard(state_->lock);
    state_->evictedObserver = std::move(observer);
}

void SharedWork::endPageRecovery(int page) {
    std::shared_ptr<TurnWaiter> next;
    {
        std::scoped_lock guard(state_->lock);
        const auto found = state_->pageRecoveryWaiters.find(page);
        // The queue can be present but empty after its last waiter was served or left, so both
        // cases count as nobody waiting. On a handover the page stays marked as in flight, which
        // keeps a newcomer from taking the turn before the woken caller runs.
        if (found != state_->pageRecoveryWaiters.end() && !found->second.empty()) {
            next = std::move(found->second.front().second);
            found->second.pop_front();
        } else {
            state_->pageRecoveryInFlight.erase(page);
        }
    }
    if (next)
        next->resume(true);
}

// Ends the page's turns for everyone queued now: they all get false. The mark is cleared as well,
// so a later beginPageRecovery gets the turn immediately.
void SharedWork::finishPageRecovery(int page) {
    std::deque<std::pair<Uuid, std::shared_ptr<TurnWaiter>>> queue;
    {
        std::scoped_lock guard(state_->lock);
        state_->pageRecoveryInFlight.erase(page);
        if (auto node = state_->pageRecoveryWaiters.extract(page))
            queue = std::move(node.mapped());
    }
    for (auto& [id, waiter] : queue)
        waiter->resume(false);
}

void SharedWork::addRecoveryCrops(int page, const std::vector<InspectedCrop>& crops) {
    if (crops.empty())
        return;
    std::scoped_lock guard(state_->lock);
    auto& stored = state_->recoveryCrops[page];
    // Appended without looking for duplicates; recoveryCrop picks among crops whose boxes match.
    stored.insert(stored.end(), crops.begin(), crops.end());
    state_->cropCounts.misses += static_cast<std::int64_t>(crops.size());
}

std::optional<SharedWork::InspectedCrop> SharedWork::recoveryCrop(int page,
                                                                  const BoundingBox& box) {
    std::scoped_lock guard(state_->lock);
    const auto found = state_->recoveryCrops.find(page);
    if (found == state_->recoveryCrops.end())
        return std::nullopt;
    const InspectedCrop* best = nullptr;
    // Below any possible overlap, so the first matching crop is accepted whatever its overlap. The
    // strict comparison below then keeps the earlier crop on a tie.
    double bestOverlap = -1;
    for (const InspectedCrop& crop : found->second) {
        if (!BoundingBox::isSameBox(crop.box, box))
            continue;
        const double overlap = BoundingBox::intersectionOverUnion(crop.box, box);
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &crop;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    ++state_->cropCounts.hits;
    // Returned as a copy, because the stored list may grow or be evicted once the lock is
    // released.
    return *best;
}

// A key for page-bound work must start with one of these, trailing space included, or eviction
// will not find it.
const std::vector<std::string_view>& SharedWork::pageKeyPrefixes() {
    static const std::vector<std::string_view> prefixes{"ocr ",     "image ",   "route ",  "ppocr ",
                                                        "rulings ", "recover ", "regions "};
    return prefixes;
}

bool SharedWork::keyBelongsToPage(std::string_view key, int page) {
    const std::string number = std::to_string(page);
    for (std::string_view prefix : pageKeyPrefixes()) {
        if (!key.starts_with(prefix))
            continue;
        const std::string_view rest = key.substr(prefix.size());
        // The character after the number must be a space, so that page 1 does not claim page 12:
        // for "ocr 12" the rest "12" starts with "1" but goes on with "2", while "ppocr 1 x"
        // leaves "1 x" and matches.
        if (rest == number ||
            (rest.starts_with(number) && rest.size() > number.size() && rest[number.size()] == ' '))
            return true;
    }
    return false;
}

namespace SharedWorkKeys {

namespace {

// The shortest decimal text that reads back to the same double.
std::string shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the text is built from the range it reports. The
    // longest shortest form of a double has 24 characters, well within the buffer. Example: 2.0
    // gives "2" and 0.1 gives "0.1".
    return std::string(buffer, result.ptr);
}

} // namespace

std::string route(int page) {
    return "route " + std::to_string(page);
}
std::string ocr(int page) {
    return "ocr " + std::to_string(page);
}
std::string regions(int page) {
    return "regions " + std::to_string(page);
}
// The index stands where the other keys have the page, so evicting page 3 also drops "image 3".
std::string image(int index) {
    return "image " + std::to_string(index);
}

// The text is the object's address, so it names the image just as long as that lives; a later
// image may be given the same address.
std::string imageIdentity(const void* image) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", image);
    return buffer;
}

std::string ppocr(int page, std::string_view identity) {
    return "ppocr " + std::to_string(page) + " " + std::string(identity);
}

std::string rulings(int page, std::string_view identity, double skew) {
    return "rulings " + std::to_string(page) + " " + std::string(identity) + " " + shortest(skew);
}

// Every input that shapes the result is part of the key, the order of the boxes included. Page 3,
// identity "id", scale 2, batch 4 and one box 1, 2, 3.5, 4 give "recover 3 id 2 4 [(1,2,3.5,4)]";
// no boxes end it in "[]".
std::string recover(int page, std::string_view identity, double scale, int batch,
                    const std::vector<BoundingBox>& rectangles) {
    std::string key = "recover " + std::to_string(page) + " " + std::string(identity) + " " +
                      shortest(scale) + " " + std::to_string(batch) + " [";
    for (std::size_t i = 0; i < rectangles.size(); ++i) {
        const BoundingBox& box = rectangles[i];
        if (i > 0)
            key += ",";
        const char* separator = "(";
        for (const double value : {box.x, box.y, box.width, box.height}) {
            key += separator;
            key += shortest(value);
            separator = ",";
        }
        key += ')';
    }
    return key + "]";
}

} // namespace SharedWorkKeys

} // namespace vx
