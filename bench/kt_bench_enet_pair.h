// ENet's side of the transport benchmarks: a server and a client host on loopback, the client
// connected, both gone when the pair goes.
#pragma once

#include <enet/enet.h>

#include <cstdint>

struct KtBenchEnetPair {
  KtBenchEnetPair() = default;
  KtBenchEnetPair(const KtBenchEnetPair&) = delete;
  KtBenchEnetPair& operator=(const KtBenchEnetPair&) = delete;
  ~KtBenchEnetPair() {
    if (peer != nullptr) enet_peer_reset(peer);
    if (client != nullptr) enet_host_destroy(client);
    if (server != nullptr) enet_host_destroy(server);
  }
  // Both hosts made (intercept, when given, sees every datagram of both) and the handshake done;
  // the name of what failed otherwise.
  const char* open(uint16_t port, ENetInterceptCallback intercept = nullptr) {
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    server = enet_host_create(&address, 1, 2, 0, 0);
    client = enet_host_create(nullptr, 1, 2, 0, 0);
    if (server == nullptr || client == nullptr) return "enet hosts";
    server->intercept = intercept;
    client->intercept = intercept;
    enet_address_set_host(&address, "127.0.0.1");
    peer = enet_host_connect(client, &address, 2, 0);
    ENetEvent event;
    bool connected = false;
    for (int i = 0; i < 100000 && !connected; ++i) {
      while (enet_host_service(client, &event, 0) > 0) connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
      while (enet_host_service(server, &event, 0) > 0) {}
    }
    return connected ? nullptr : "enet connect";
  }
  ENetHost* server = nullptr;
  ENetHost* client = nullptr;
  ENetPeer* peer = nullptr;
};
