// What scripts/check-function-size must read right; never compiled. Each
// function's length is in the expected listing beside it.
#include <string>
// This brace has no partner, so counting braces inside directives would leave the depth one too
// high for the rest of the file.
#define OPEN_BRACE {
// The backslash makes the next line, braces included, part of the directive.
#define TWO_LINES(x) \
  { x; }

extern "C" {
int Plain(int a) {
  // A brace in a comment: {
  /* and {{ here */
  return a + '{' + U'}';
}
}

namespace outer {
namespace {

enum class Colour { Red, Green };

struct Pair {
  int a, b;
};
constexpr Pair kPairs[] = {{1, 2}, {3, 4}};

const auto kTwice = [](int x) {
  const int twice = 2 * x;
  return twice;
};

}  // namespace

template <typename T = int>
T Bigger(T firstOfTheTwoValuesCompared, T secondOfTheTwoValuesCompared, T thirdOfTheValuesCompared,
         T fourth) {
  return firstOfTheTwoValuesCompared > secondOfTheTwoValuesCompared ? thirdOfTheValuesCompared : fourth;
}

class Counter {
 public:
  // The braces of the member initialisers come before the one that opens the body.
  Counter(int startingCountOfTheCounter, std::string nameOfTheCounterAsShown, std::string whereItIsKept)
      : count_{startingCountOfTheCounter}, name_(std::move(nameOfTheCounterAsShown)), where_{whereItIsKept} {
    if (count_ < 0) {
      count_ = 0;
    }
  }
  bool operator==(const Counter& o) const { return count_ == o.count_; }
  int operator()() {
    const std::string text = "}}}";
    // The inner quote does not end the raw string; only )x" does.
    const std::string raw = R"x(}")x";
    // The apostrophe in 1'000 separates digits and opens no character literal.
    return count_ + 1'000 + static_cast<int>(text.size() + raw.size());
  }

 private:
  struct Inner {
    int Get() const { return 1; }
  };
  int count_;
  std::string name_;
  std::string where_;
};

auto Later(int a) -> int {
  auto f = [a](int b) { return a + b; };
  return f(a);
}

}  // namespace outer
