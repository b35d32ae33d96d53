#pragma once

// An order that the thread checker cannot see because the toolkit makes it inside its own
// library, told to the checker by hand. Everything here does nothing outside the thread-checker
// build.
//
// A QThread ends its thread and wakes wait() inside the toolkit's library, where the thread
// checker cannot see it; everything the thread wrote then looks unordered with what follows
// wait() (or a false isRunning()). The thread marks its end as the last act of run() with a
// ThreadEndMark, and the owner calls threadEndSeen() once it knows the thread has ended.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

class ThreadEndMark
{
public:
    explicit ThreadEndMark(void* thread) : thread(thread) {}
    ~ThreadEndMark()
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(thread);
#endif
    }
    ThreadEndMark(const ThreadEndMark&) = delete;
    ThreadEndMark& operator=(const ThreadEndMark&) = delete;

private:
    [[maybe_unused]] void* thread;
};

inline void threadEndSeen([[maybe_unused]] void* thread)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(thread);
#endif
}

// A buffer handed between threads through the toolkit's reference count (a QByteArray): its
// reader drops the reference inside the toolkit, and its writer, seeing the buffer detached,
// writes the next picture into it. The reader marks the end of its reads; the writer marks
// that it takes the buffer back before writing.
inline void sharedBufferReadsDone([[maybe_unused]] const void* data)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(data));
#endif
}

inline void sharedBufferTakenBack([[maybe_unused]] const void* data)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(data));
#endif
}
