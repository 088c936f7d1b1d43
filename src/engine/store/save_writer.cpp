// The writer thread and its queue: one thread for the whole process, a slot per file holding the newest
// text, tickets that let a caller wait for what it queued. Replacing the file safely is AtomicWriteFile's.
#include "engine/store/save_writer.h"

#include <fmt/core.h>
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "engine/store/data_dir.h"

namespace engine {

void SaveOutcome::Record(const std::string& path, bool ok, const std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ok) {
    lastError_.clear();
    reported_ = false;
    return;
  }
  lastError_ = error;
  ++failures_;
  if (!reported_) {
    fmt::print(stderr, "railshot: could not save {} to {} ({}); keeping them in memory\n", what_, path,
               error);
    reported_ = true;
  }
}

std::string SaveOutcome::LastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

uint64_t SaveOutcome::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

namespace {

// Everything the writer shares with the threads that queue and wait. Kept on the heap and never freed: the
// stores of the program's statics still save and wait while statics are destroyed at exit.
struct WriterState {
  struct Job {
    std::string path;
    std::string text;
    std::shared_ptr<SaveOutcome> outcome;
    uint64_t ticket = 0;
  };
  struct FileTickets {
    uint64_t queued = 0;  // the newest ticket queued for the file
    uint64_t landed = 0;  // the newest ticket written (or failed) for it
  };

  std::mutex mutex;
  std::condition_variable work;    // the writer waits here for jobs
  std::condition_variable landed;  // callers wait here for their tickets
  std::vector<Job> jobs;           // at most one per file: a newer text takes the older one's place
  std::vector<Job> spare;          // written jobs, kept for the room of their path and text
  std::map<std::string, FileTickets> files;
  uint64_t nextTicket = 0;
  bool running = false;
};

// Jobs kept at once: one per file, and a few files.
constexpr std::size_t kRoom = 16;

WriterState* g_state = nullptr;
std::once_flag g_forkHandlers;

void RunWriter(WriterState* state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    state->work.wait(lock, [state] { return !state->jobs.empty(); });
    WriterState::Job job = std::move(state->jobs.front());
    state->jobs.erase(state->jobs.begin());
    lock.unlock();
    std::string error;
    const bool ok = AtomicWriteFile(job.path, job.text, error);
    if (job.outcome) job.outcome->Record(job.path, ok, error);
    lock.lock();
    WriterState::FileTickets& tickets = state->files[job.path];
    tickets.landed = std::max(tickets.landed, job.ticket);
    job.outcome.reset();
    if (state->spare.size() < state->spare.capacity()) state->spare.push_back(std::move(job));
    state->landed.notify_all();
  }
}

// A child made by fork has none of the parent's threads: it starts with a writer of its own when it saves,
// and the parent's queued saves stay the parent's to write.
void PrepareFork() {
  if (g_state) g_state->mutex.lock();
}
void AfterForkInParent() {
  if (g_state) g_state->mutex.unlock();
}
void AfterForkInChild() {
  // The old state's mutex is held by this thread and its condition variables may list the parent's
  // waiters; a fresh state is simpler than repairing it. The old one is left as it is.
  if (g_state) g_state = new WriterState;
}

WriterState& State() {
  std::call_once(g_forkHandlers, [] {
    g_state = new WriterState;
    ::pthread_atfork(&PrepareFork, &AfterForkInParent, &AfterForkInChild);
  });
  return *g_state;
}

void WaitFor(WriterState& state, std::unique_lock<std::mutex>& lock, const std::string& path,
             uint64_t ticket) {
  state.landed.wait(lock, [&] {
    const auto it = state.files.find(path);
    return it == state.files.end() || it->second.landed >= ticket;
  });
}

}  // namespace

namespace {

// With the lock held.
void StartWriter(WriterState& state) {
  if (state.running) return;
  state.running = true;
  state.jobs.reserve(kRoom);
  state.spare.reserve(kRoom);
  // Detached: the thread sleeps between saves for as long as the program runs, and exit waits for the
  // saves (FlushSaves, the stores' destructors), not for the thread.
  std::thread(&RunWriter, &state).detach();
}

}  // namespace

void QueueSave(const std::string& path, std::string text, std::shared_ptr<SaveOutcome> outcome) {
  QueueSaveSwapping(path, text, std::move(outcome));
}

void QueueSaveSwapping(const std::string& path, std::string& text, std::shared_ptr<SaveOutcome> outcome) {
  WriterState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  StartWriter(state);
  const uint64_t ticket = ++state.nextTicket;
  state.files[path].queued = ticket;
  for (WriterState::Job& job : state.jobs) {
    if (job.path == path) {
      job.text.swap(text);
      job.outcome = std::move(outcome);
      job.ticket = ticket;
      text.clear();
      return;
    }
  }
  WriterState::Job job;
  if (!state.spare.empty()) {
    job = std::move(state.spare.back());
    state.spare.pop_back();
  }
  job.path.assign(path);
  job.text.swap(text);
  text.clear();
  job.outcome = std::move(outcome);
  job.ticket = ticket;
  state.jobs.push_back(std::move(job));
  state.work.notify_one();
}

void PrepareSaves(const std::string& path) {
  WriterState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  StartWriter(state);
  state.files.try_emplace(path);
  // A job with room for this file's path, waiting among the spares.
  if (state.spare.size() < state.spare.capacity()) {
    WriterState::Job& job = state.spare.emplace_back();
    job.path.reserve(path.size());
    job.text.reserve(4096);  // as the store's own buffer: the two take turns
  }
}

void FlushSave(const std::string& path) {
  WriterState& state = State();
  std::unique_lock<std::mutex> lock(state.mutex);
  const auto it = state.files.find(path);
  if (it == state.files.end()) return;
  WaitFor(state, lock, path, it->second.queued);
}

void FlushSaves() {
  WriterState& state = State();
  std::unique_lock<std::mutex> lock(state.mutex);
  std::vector<std::pair<std::string, uint64_t>> waits;
  for (const auto& [path, tickets] : state.files) {
    if (tickets.landed < tickets.queued) waits.emplace_back(path, tickets.queued);
  }
  for (const auto& [path, ticket] : waits) WaitFor(state, lock, path, ticket);
}

}  // namespace engine
