// The thread that reads a large card list ahead of the program (POSIX).
// It sleeps until a read is asked for, does it, and tells the result; two
// semaphores count the reads asked for and the reads done.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system.h"

namespace qfind {

struct reader_thread {
    struct job {
        unsigned char* into;
        std::size_t capacity;
        long got;
        int error;
    };
    int fd;
    pthread_t thread;
    sem_t asked;
    sem_t done;
    job queue[READER_QUEUE];
    std::size_t first = 0;   // the oldest job not yet waited for (the caller's side)
    std::size_t count = 0;   // jobs asked for and not yet waited for (the caller's side)
    std::size_t next = 0;    // the job the thread does next (the thread's side); one whose `into` is null ends it
};

namespace {

// What the thread needs of a stack: a read and a semaphore wait.
constexpr std::size_t READER_STACK = 64 * 1024;

void* read_on_thread(void* context)
{
    auto* reader = static_cast<reader_thread*>(context);
    for (;;) {
        while (sem_wait(&reader->asked) != 0) {
        }
        reader_thread::job& job = reader->queue[reader->next];
        reader->next = (reader->next + 1) % READER_QUEUE;
        if (job.into == nullptr)
            return nullptr;
        job.got = read_descriptor(reader->fd, job.into, job.capacity);
        job.error = job.got < 0 ? errno : 0;
        sem_post(&reader->done);
    }
}

void free_reader(reader_thread* reader)
{
    reader->~reader_thread();
    std::free(reader);
}

bool two_at_once()
{
    return ::sysconf(_SC_NPROCESSORS_ONLN) > 1;
}

}  // namespace

reader_thread* reader_start(int fd, std::size_t least)
{
    struct stat file;
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size <= static_cast<off_t>(least) ||
        !two_at_once())
        return nullptr;
    // From the C library's heap, as the program's other memory is.
    void* memory = std::malloc(sizeof(reader_thread));
    if (memory == nullptr)
        return nullptr;
    auto* reader = new (memory) reader_thread{};
    reader->fd = fd;
    if (sem_init(&reader->asked, 0, 0) != 0) {
        free_reader(reader);
        return nullptr;
    }
    if (sem_init(&reader->done, 0, 0) != 0) {
        sem_destroy(&reader->asked);
        free_reader(reader);
        return nullptr;
    }
    // The thread takes no signal: an interrupt reaches the program's own.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_attr_t attributes;
    bool started = pthread_attr_init(&attributes) == 0;
    if (started) {
        started = pthread_attr_setstacksize(&attributes, READER_STACK) == 0 &&
                  pthread_create(&reader->thread, &attributes, read_on_thread, reader) == 0;
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) {
        sem_destroy(&reader->done);
        sem_destroy(&reader->asked);
        free_reader(reader);
        return nullptr;
    }
    return reader;
}

void reader_ask(reader_thread* reader, unsigned char* into, std::size_t capacity)
{
    reader->queue[(reader->first + reader->count) % READER_QUEUE] = {into, capacity, 0, 0};
    ++reader->count;
    sem_post(&reader->asked);
}

long reader_wait(reader_thread* reader)
{
    while (sem_wait(&reader->done) != 0) {
    }
    const reader_thread::job& job = reader->queue[reader->first];
    reader->first = (reader->first + 1) % READER_QUEUE;
    --reader->count;
    if (job.got < 0)
        errno = job.error;
    return job.got;
}

void reader_stop(reader_thread* reader)
{
    if (reader == nullptr)
        return;
    while (reader->count != 0)
        reader_wait(reader);
    reader_ask(reader, nullptr, 0);
    pthread_join(reader->thread, nullptr);
    sem_destroy(&reader->done);
    sem_destroy(&reader->asked);
    free_reader(reader);
}

}  // namespace qfind
