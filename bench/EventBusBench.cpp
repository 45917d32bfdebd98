// One post reaching 100 handlers spread over the three tiers, against a plain loop that calls
// 100 std::function objects, and one post reaching one handler against one std::function call.
// The bus should stay within a small factor of the plain loop: a post holds each tier's list
// without copying it. Member handlers are bound as the game binds them (Bind<&Owner::OnEvent>).
#include <benchmark/benchmark.h>

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "core/EventDispatcher.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

using namespace lumora;

namespace {

constexpr int kHandlers = 100;

struct Owner {
  long hits = 0;
  void OnEvent(const std::any&) { ++hits; }
};

EventType TierOf(int i) { return static_cast<EventType>(i % 3); }

long Sum(const std::vector<std::unique_ptr<Owner>>& owners) {
  long sum = 0;
  for (const auto& o : owners) sum += o->hits;
  return sum;
}

void BM_PostEvent100MemberHandlers(benchmark::State& state) {
  engine::Log::SetConsole(false);
  engine::Engine e;
  EventDispatcher& bus = EventDispatcher::Instance();
  std::vector<std::unique_ptr<Owner>> owners;
  for (int i = 0; i < kHandlers; ++i) {
    owners.push_back(std::make_unique<Owner>());
    bus.RegisterListener(EventID::WinLevel, EventCallback::Bind<&Owner::OnEvent>(owners.back().get()), TierOf(i));
  }
  bus.RegisterListener(EventID::InitLevel, EventCallback::Bind<&Owner::OnEvent>(owners[0].get()));
  for (auto _ : state) bus.PostEvent(EventID::WinLevel);
  if (Sum(owners) != static_cast<long>(state.iterations()) * kHandlers) state.SkipWithError("a handler was missed");
  state.SetItemsProcessed(state.iterations() * kHandlers);
}
BENCHMARK(BM_PostEvent100MemberHandlers);

void BM_PostEvent100LambdaHandlers(benchmark::State& state) {
  engine::Log::SetConsole(false);
  engine::Engine e;
  EventDispatcher& bus = EventDispatcher::Instance();
  std::vector<std::unique_ptr<Owner>> owners;
  for (int i = 0; i < kHandlers; ++i) {
    owners.push_back(std::make_unique<Owner>());
    Owner* o = owners.back().get();
    bus.RegisterListener(EventID::WinLevel, EventCallback(o, "OnEvent", [o](const std::any&) { ++o->hits; }),
                         TierOf(i));
  }
  const std::any param = 7;
  for (auto _ : state) bus.PostEvent(EventID::WinLevel, param);
  if (Sum(owners) != static_cast<long>(state.iterations()) * kHandlers) state.SkipWithError("a handler was missed");
  state.SetItemsProcessed(state.iterations() * kHandlers);
}
BENCHMARK(BM_PostEvent100LambdaHandlers);

// One post reaching one handler, against one plain std::function call: the bus's fixed cost.
void BM_PostEvent1MemberHandler(benchmark::State& state) {
  engine::Log::SetConsole(false);
  engine::Engine e;
  EventDispatcher& bus = EventDispatcher::Instance();
  Owner owner;
  bus.RegisterListener(EventID::WinLevel, EventCallback::Bind<&Owner::OnEvent>(&owner));
  for (auto _ : state) bus.PostEvent(EventID::WinLevel);
  if (owner.hits != static_cast<long>(state.iterations())) state.SkipWithError("the handler was missed");
}
BENCHMARK(BM_PostEvent1MemberHandler);

// The same handler bound through a member function pointer kept at run time (Bind(owner,
// &Owner::OnEvent)): the bus's invoker, then the member function pointer, two indirect calls.
void BM_PostEvent1MemberPointerHandler(benchmark::State& state) {
  engine::Log::SetConsole(false);
  engine::Engine e;
  EventDispatcher& bus = EventDispatcher::Instance();
  Owner owner;
  bus.RegisterListener(EventID::WinLevel, EventCallback::Bind(&owner, &Owner::OnEvent));
  for (auto _ : state) bus.PostEvent(EventID::WinLevel);
  if (owner.hits != static_cast<long>(state.iterations())) state.SkipWithError("the handler was missed");
}
BENCHMARK(BM_PostEvent1MemberPointerHandler);

void BM_PlainStdFunctionCall(benchmark::State& state) {
  Owner owner;
  const std::any empty;
  std::function<void(const std::any&)> call = [&owner](const std::any& p) { owner.OnEvent(p); };
  benchmark::DoNotOptimize(call);
  for (auto _ : state) {
    call(empty);
    benchmark::ClobberMemory();
  }
  if (owner.hits != static_cast<long>(state.iterations())) state.SkipWithError("the call was missed");
}
BENCHMARK(BM_PlainStdFunctionCall);

// The yardstick: the same 100 calls through std::function, with nothing around them.
void BM_PlainLoop100StdFunctions(benchmark::State& state) {
  std::vector<std::unique_ptr<Owner>> owners;
  std::vector<std::function<void()>> calls;
  for (int i = 0; i < kHandlers; ++i) {
    owners.push_back(std::make_unique<Owner>());
    Owner* o = owners.back().get();
    calls.emplace_back([o] { ++o->hits; });
  }
  for (auto _ : state) {
    for (const auto& call : calls) call();
    benchmark::ClobberMemory();
  }
  if (Sum(owners) != static_cast<long>(state.iterations()) * kHandlers) state.SkipWithError("a call was missed");
  state.SetItemsProcessed(state.iterations() * kHandlers);
}
BENCHMARK(BM_PlainLoop100StdFunctions);

}  // namespace

BENCHMARK_MAIN();
