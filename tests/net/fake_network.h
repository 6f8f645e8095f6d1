// Machines joined in memory on a fake clock: messages arrive after a set
// delay, unreliable ones may be lost, and a link can be cut and healed. Two
// guests may send to each other directly: a guest's peer other than 0 is
// the other guest's endpoint.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "platform/net/transport.h"

class FakeNetwork {
 public:
  // Endpoint 0 is the host; a guest's endpoint number is its peer number on the host.
  class Endpoint final : public net::Transport {
   public:
    Endpoint(FakeNetwork& net, int id) : net_(net), id_(id) {}
    void Send(int peer, std::span<const std::uint8_t> bytes, Delivery delivery) override {
      net_.Carry(id_, peer, {bytes.begin(), bytes.end()}, delivery == Delivery::Unreliable);
    }
    std::optional<net::TransportEvent> Receive(unsigned) override {
      auto& q = net_.arrived_[id_];
      if (q.empty() || q.front().first > net_.now) return std::nullopt;
      auto e = std::move(q.front().second);
      q.pop_front();
      return e;
    }
    void Close() override { closed = true; }
    bool closed = false;

   private:
    FakeNetwork& net_;
    int id_;
  };

  explicit FakeNetwork(int machines, std::uint64_t oneWay = 40) : oneWay_(oneWay) {
    for (int i = 0; i < machines; ++i) endpoints_.push_back(std::make_unique<Endpoint>(*this, i));
  }
  Endpoint& At(int id) { return *endpoints_[static_cast<std::size_t>(id)]; }

  std::uint64_t now = 1;
  double loss = 0;                // of unreliable messages, each way
  std::map<int, bool> cut;        // a guest's link to the host is down
  bool cutDirect = false;         // the guests' link to each other is down
  std::map<int, bool> dead;       // a machine that takes nothing in
  std::uint64_t carried = 0;

  // The host learns that a guest's link is gone.
  void Lose(int guest) { arrived_[0].push_back({now, {net::TransportEvent::Kind::Lost, guest, {}}}); }

 private:
  void Carry(int from, int to, std::vector<std::uint8_t> bytes, bool unreliable) {
    const bool direct = from != 0 && to != 0;
    if ((direct ? cutDirect : cut[from == 0 ? to : from]) || dead[to]) return;
    if (unreliable && std::uniform_real_distribution<double>(0, 1)(random_) < loss) return;
    ++carried;
    // Reliable ones keep their order; everything here is late by the same time.
    arrived_[to].push_back({now + oneWay_, {net::TransportEvent::Kind::Message, from, std::move(bytes)}});
  }

  std::uint64_t oneWay_;
  std::vector<std::unique_ptr<Endpoint>> endpoints_;
  std::map<int, std::deque<std::pair<std::uint64_t, net::TransportEvent>>> arrived_;
  std::mt19937 random_{7};
};
