// The waits of a run with nothing else: reads the milliseconds of each wait,
// one number a line, from FILE, and makes them one after the other, each a
// clock_nanosleep to an absolute deadline on the monotonic clock, taken
// from the clock when the wait begins. The benchmark times it beside the
// paced run that made the same waits.
//
//   wait-loop FILE
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

void wait_ms(long ms)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += (ms % 1000) * 1000000L;
    deadline.tv_sec += ms / 1000 + deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wait-loop FILE\n");
        return 2;
    }
    std::FILE *list = std::fopen(argv[1], "r");
    if (list == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    long ms = 0;
    while (std::fscanf(list, "%ld", &ms) == 1)
        if (ms > 0)
            wait_ms(ms);
    std::fclose(list);
    return 0;
}
