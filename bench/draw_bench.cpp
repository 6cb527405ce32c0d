// Costs of drawing on the stand-in platform: measuring a candidate's text, the offscreen
// draw and scan that an ink measurement makes, and rendering a status-panel-sized window.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform.h"

namespace {

void BM_TextWidth(benchmark::State& state) {
  const plat::Font font = plat::system_font(20);
  for (auto _ : state) benchmark::DoNotOptimize(plat::text_size("输入法", font).width);
}
BENCHMARK(BM_TextWidth);

// A text drawn at scale 2 in a plain 120-point-high canvas, then scanned for its ink rows.
void BM_InkCanvas(benchmark::State& state) {
  const plat::TextStyle style{.font = plat::system_font(20)};
  const int w = int(std::ceil(plat::text_size("输入法", style).width)) + 8;
  for (auto _ : state) {
    plat::Image image(2 * w, 240);
    {
      plat::Graphics g(image, 2);
      g.flip(120);
      plat::draw_text(g, "输入法", style, plat::Point{4, 60});
    }
    benchmark::DoNotOptimize(image.ink_rows(12));
  }
}
BENCHMARK(BM_InkCanvas);

void BM_RenderPanel(benchmark::State& state) {
  plat::install(std::make_unique<plat::Platform>(plat::MainLoop::Kind::Virtual));
  auto w =
      plat::Window::make(plat::Rect{{0, 0}, {380, 80}}, plat::window_style::kNonactivatingPanel);
  const char* titles[] = {"中", "拼音", "☾", "，。", "纠音开", "设置"};
  for (int i = 0; i < 6; ++i) {
    auto b = plat::View::make(plat::Rect{{8.5 + 61 * i, 4}, {58, 30}}, plat::ViewKind::Button);
    b->text = titles[i];
    w->content_view()->add_subview(b);
  }
  for (auto _ : state) benchmark::DoNotOptimize(w->render(2).bytes.data());
}
BENCHMARK(BM_RenderPanel);

}  // namespace
