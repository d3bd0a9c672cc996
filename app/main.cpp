// Plumbo: parse the command line, start the application, run it.
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Content.h"
#include "engine/platform/Device.h"

namespace {

/// What the program runs. For now an empty scene; the game's boot scene takes its place.
void StartContent(eng::Application& app) {
  eng::Engine& engine = app.engine();
  engine.RegisterScene(0, "Empty", [](eng::Scene&) {});
  engine.LoadScene(0);
}

}  // namespace

int main(int argc, char** argv) {
  eng::AppOptions opts;
  CLI::App cli{"Plumbo: a 3D arena brawler"};
  cli.set_version_flag("--version", eng::Device::kAppVersion);
  eng::AddAppFlags(cli, opts);
  eng::AddRegisteredFlags(cli);
  CLI11_PARSE(cli, argc, argv);

  try {
    eng::Application app(opts);
    if (int rc = app.Init()) return rc;
    StartContent(app);
    return app.Run();
  } catch (const eng::ContentError& e) {
    eng::log::Error("content error: {}", e.what());
    return 2;
  }
}
