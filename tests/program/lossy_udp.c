/* Preloaded into kova by the LAN loss cases: every UDP datagram the process sends is lost with
   the probability KOVA_UDP_LOSS (0 to 1) names, as a crowded radio would lose it. The choice is
   seeded by KOVA_UDP_LOSS_SEED and the process id, so each peer loses its own packets. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*sendto_fn)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);

static __thread uint64_t lossy_state;

static double lossy_next(void) {
  if (lossy_state == 0) {
    const char* seed = getenv("KOVA_UDP_LOSS_SEED");
    lossy_state = ((seed != NULL ? strtoull(seed, NULL, 10) : 1) * 0x9E3779B97F4A7C15ull) ^ ((uint64_t)getpid() << 17) ^
                  (uint64_t)(uintptr_t)&lossy_state;
    if (lossy_state == 0) lossy_state = 1;
  }
  lossy_state ^= lossy_state << 13;
  lossy_state ^= lossy_state >> 7;
  lossy_state ^= lossy_state << 17;
  return (double)(lossy_state >> 11) / 9007199254740992.0;
}

ssize_t sendto(int fd, const void* data, size_t bytes, int flags, const struct sockaddr* to, socklen_t length) {
  static sendto_fn real = NULL;
  if (real == NULL) real = (sendto_fn)dlsym(RTLD_NEXT, "sendto");
  const char* loss = getenv("KOVA_UDP_LOSS");
  int type = 0;
  socklen_t typeLength = sizeof(type);
  if (loss != NULL && to != NULL && getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM &&
      lossy_next() < atof(loss))
    return (ssize_t)bytes;  /* handed over, never delivered */
  return real(fd, data, bytes, flags, to, length);
}
