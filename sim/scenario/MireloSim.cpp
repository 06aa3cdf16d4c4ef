/*
 * Runs a program on a simulated machine from command-line arguments and saves what came of it.
 * RunMireloSim() parses the options, reads or generates the world and script, builds the machine,
 * queues pictures and script events, and then lets virtual time run to the chosen end. Input
 * errors return before the machine exists, so a malformed file starts nothing. The GIF is fed
 * while the run goes on; the other outputs are written afterwards from the transcript, the process
 * and the pictures collected in the world.
 */
#include "scenario/MireloSim.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Machine.h"
#include "kernel/Kernel.h"
#include "render/Compositor.h"
#include "render/GifFilm.h"
#include "scenario/BuiltIn.h"
#include "scenario/JsonReader.h"
#include "scenario/ScriptFile.h"
#include "scenario/WorldFile.h"
#include "soak/Session.h"

namespace sim::scenario {

namespace {

// How long a run goes on after the script's last event, unless told.
constexpr double kRunOn = 3;
// A run without a script.
constexpr double kRunWithoutScript = 5;
// A run without a script whose program was given arguments goes on until the program
// exits (a diagnostic command ends it by itself), but no longer than this.
constexpr double kRunUntilExit = 3600;
// The program's standard output, as written.
const char* const kStandardOutput = "stdout.txt";
// A soak session's world and script, as written to the output folder, and how often
// its replay takes a picture of the bar.
const char* const kSoakWorld = "world.json";
// Both names are also given to ParseWorld() and ParseScript() as the file name of the generated
// documents.
const char* const kSoakScript = "script.json";
constexpr double kSoakFramesEvery = 1;

// The whole text must be a number, so "5s" is refused. strtod also reads "inf" and "nan", which
// the finite check keeps out. The film rate is parsed with this too.
std::optional<double> PositiveSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || !(v > 0)) return std::nullopt;
  return v;
}

// A number of seconds greater than 0 and within the virtual clock's range for an
// option; none, with the reason in `error`, otherwise.
std::optional<double> OptionSeconds(const std::string& name, const std::string& value,
                                    std::string* error) {
  auto seconds = PositiveSeconds(value);
  if (!seconds) {
    *error = name + " takes a number of seconds greater than 0, not \"" + value + "\"";
  } else if (*seconds > kLatestSeconds) {
    *error = name + " takes at most " + LatestSecondsText() +
             " seconds (the virtual clock's range), not \"" + value + "\"";
    // The number was readable but too large; clearing it leaves callers a single sign of failure,
    // the empty result.
    seconds.reset();
  }
  return seconds;
}

// Nineteen digits are the limit because even nineteen nines fit in 64 bits, so strtoull cannot
// overflow. Checking for digits first also refuses "-1", which strtoull would wrap to a huge
// number.
std::optional<std::uint64_t> Seed(const std::string& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

// Drops trailing zeros for the picture labels: 0.5 gives "0.5" and 3.0 gives "3".
std::string Seconds(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", seconds);
  return buf;
}

}  // namespace

// The run lengths, the soak's picture interval and the highest film rate are typed out in this
// text, so a change to those constants or checks has to be made here as well.
std::string SimUsage() {
  return "usage: mirelo-sim [options] [-- program arguments]\n"
         "\n"
         "Runs Mirelo on a simulated MacBook Pro with a Touch Bar, in virtual time.\n"
         "Without --world and --script: the built-in MacBook Pro and its demo.\n"
         "\n"
         "  --world FILE            the machine (JSON; see docs/scenarios.md); default: built in\n"
         "  --script FILE           what happens while Mirelo runs (JSON timeline)\n"
         "  --out DIR               where the outputs go (default: mirelo-out)\n"
         "  --home DIR              the simulated home folder, kept between runs\n"
         "                          (default: $XDG_DATA_HOME or ~/.local/share, mirelo-sim/home)\n"
         "  --until SECONDS         virtual time to stop at (default: the script's \"until\",\n"
         "                          else its last event + 3 s; without a script 5 s, or,\n"
         "                          when Mirelo has arguments, until it exits, at most 3600 s)\n"
         "  --seed N                the random seed (default 1), the transcript's first line\n"
         "  --frames-every SECONDS  also take a picture of the bar every SECONDS\n"
         "  --frames-of WHAT        what those pictures show: bar (default), screen, or both\n"
         "                          (the screen with the bar beneath it)\n"
         "  --show-panels           screen pictures outline Mirelo's windows and panels\n"
         "                          (its capture panel is clear)\n"
         "  --film FILE.gif         also write the run as an animated GIF\n"
         "  --film-of WHAT          what the film shows: bar (default), screen, or both\n"
         "  --film-rate N           frames a second of virtual time (default 30, at most 100)\n"
         "  --check                 check Mirelo's invariants after every step and its\n"
         "                          promises at the end; exit status 3 when one is broken\n"
         "  --soak-seed N           replay the soak's session N (a world and a script made\n"
         "                          from the seed, written to the output folder with the\n"
         "                          run's outputs, a fresh home there, a picture every\n"
         "                          second), checked; --until sets the session's length\n"
         "                          (default 60 s)\n"
         "  --help                  this text\n"
         "\n"
         "Mirelo sees only the arguments after --. Outputs: transcript.txt, Mirelo's log\n"
         "(Mirelo.log, or Mirelo-debug.log when it has arguments), stdout.txt when Mirelo\n"
         "wrote to its standard output, and filmstrip.png when pictures were asked for.\n"
         "Exit status: 0 after a run, 2 for bad options or a malformed world or script,\n"
         "1 when the outputs cannot be written.\n";
}

// Goes through the arguments once from left to right; a repeated option with a value keeps the
// last one. Rules that involve two options are checked after the loop, so their order on the
// command line does not matter. On failure the result is empty and the reason goes to `error`, if
// one was passed.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args,
                                          std::string* error) {
  SimOptions o;
  auto fail = [&](const std::string& what) -> std::optional<SimOptions> {
    if (error) *error = what;
    return std::nullopt;
  };
  // The options hold defaults for these choices, so the values alone cannot show whether the user
  // gave them.
  bool framesOfGiven = false, filmChoiceGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      // Everything after the "--" goes to the program as it stands, even words that look like
      // options of the simulator.
      o.programArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "--check") {
      o.check = true;
      continue;
    }
    if (a == "--show-panels") {
      o.showPanels = true;
      continue;
    }
    // Matches only at position 0. Single-dash words other than -h end up here as well.
    if (a.rfind("--", 0) != 0)
      return fail("unexpected argument \"" + a + "\" (Mirelo's arguments go after --)");
    std::string name = a, value;
    bool hasValue = false;
    // Splits at the first "=", so "--out=a=b" gives the name "--out" and the value "a=b". Switches
    // were compared whole above, which makes "--check=1" an unknown option.
    if (auto eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      hasValue = true;
    }
    static const char* const kWithValue[] = {
        "--world",        "--script",    "--out",       "--home", "--until",   "--seed",
        "--frames-every", "--soak-seed", "--frames-of", "--film", "--film-of", "--film-rate"};
    bool known = false;
    for (const char* k : kWithValue)
      known = known || name == k;
    if (!known) return fail("unknown option " + name);
    if (!hasValue) {
      if (i + 1 >= args.size()) return fail(name + " needs a value");
      // The next argument is used up here, so the loop does not see it as an option of its own.
      value = args[++i];
    }
    // Catches both "--out=" and an empty next argument.
    if (value.empty()) return fail(name + " needs a value");
    if (name == "--world") {
      o.world = value;
    } else if (name == "--script") {
      o.script = value;
    } else if (name == "--out") {
      o.out = value;
    } else if (name == "--home") {
      o.home = value;
    } else if (name == "--until") {
      std::string problem;
      o.until = OptionSeconds(name, value, &problem);
      if (!o.until) return fail(problem);
    } else if (name == "--seed" || name == "--soak-seed") {
      auto seed = Seed(value);
      if (!seed) return fail(name + " takes a whole number from 0 up, not \"" + value + "\"");
      if (name == "--seed")
        o.seed = *seed;
      else
        o.soakSeed = *seed;
    } else if (name == "--frames-of" || name == "--film-of") {
      auto of = PictureOfNamed(value);
      if (!of) return fail(name + " takes bar, screen or both, not \"" + value + "\"");
      if (name == "--frames-of") {
        o.framesOf = *of;
        framesOfGiven = true;
      } else {
        o.filmOf = *of;
        filmChoiceGiven = true;
      }
    } else if (name == "--film") {
      // The comparison is exact, so ".GIF" is refused too.
      if (std::filesystem::path(value).extension() != ".gif")
        return fail("--film writes an animated GIF: give a file name ending in .gif, not \"" +
                    value + "\"");
      o.film = value;
    } else if (name == "--film-rate") {
      // Fractions are allowed: a rate of 0.5 films one picture every 2 s.
      auto rate = PositiveSeconds(value);
      if (!rate || *rate > 100)
        return fail(
            "--film-rate takes a number of frames a second greater than 0 and at most "
            "100 (delays count hundredths of a second), not \"" +
            value + "\"");
      o.filmRate = *rate;
      filmChoiceGiven = true;
    } else {
      // Only --frames-every is left at this point, since names outside kWithValue were refused
      // above. A new option with a value needs an entry in that list and its own branch before
      // this one.
      std::string problem;
      o.framesEvery = OptionSeconds(name, value, &problem);
      if (!o.framesEvery) return fail(problem);
    }
  }
  if (filmChoiceGiven && !o.film) return fail("--film-of and --film-rate go with --film");
  if (framesOfGiven && !o.framesEvery)
    return fail("--frames-of says what the pictures of --frames-every show: give both");
  // --until is not in this list because it sets the length of the generated session.
  if (o.soakSeed && (o.world || o.script || o.home))
    return fail("--soak-seed makes its own world, script and home");
  return o;
}

// Takes the first usable place: XDG_DATA_HOME if it is an absolute path, then HOME, then the
// working directory. An empty variable counts as unset.
std::filesystem::path DefaultHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "mirelo-sim/home";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local/share/mirelo-sim/home";
  return std::filesystem::current_path() / "mirelo-sim-home";
}

// Returns 0 after a run or the help text, 2 for bad options or input, 1 when a folder or an output
// cannot be made, and 3 when a checked run broke something. Errors go to `err`; the transcript and
// the results go to `out`.
int RunMireloSim(ProgramEntry program, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err, const RunWatcherFactory& watch) {
  std::string error;
  auto options = ParseSimOptions(args, &error);
  if (!options) {
    err << "mirelo-sim: " << error << "\n\n" << SimUsage();
    return 2;
  }
  if (options->help) {
    out << SimUsage();
    return 0;
  }

  // A soak replay is checked even without --check, so it needs a watcher factory as well.
  const bool checked = options->check || options->soakSeed.has_value();
  if (checked && !watch) {
    err << "mirelo-sim: this build cannot check its runs (--check, --soak-seed)\n";
    return 2;
  }

  // Read and check both files before anything runs.
  WorldSpec world;
  std::optional<Script> script;
  std::optional<soak::Session> session;
  try {
    if (options->soakSeed) {
      soak::SessionOptions length;
      if (options->until) length.seconds = *options->until;
      session = soak::GenerateSession(*options->soakSeed, length);
      // The world comes first because the script is parsed against it.
      world = ParseWorld(session->world, kSoakWorld);
      script = ParseScript(session->script, kSoakScript, world);
    } else {
      world = options->world ? LoadWorld(*options->world)
                             : ParseWorldText(BuiltInWorldText(), kBuiltInWorldName);
      if (options->script) {
        script = LoadScript(*options->script, world);
      } else if (!options->world) {
        // The demo goes only with the built-in world; a world given by --world without a script
        // runs with no script at all.
        script = ParseScriptText(BuiltInDemoText(), kBuiltInDemoName, world);
      }
    }
  } catch (const ScenarioError& e) {
    err << "mirelo-sim: " << Describe(e) << "\n";
    return 2;
  }

  std::filesystem::path home =
      options->home ? std::filesystem::path(*options->home) : DefaultHome();
  std::error_code ec;
  // A soak session starts from an empty home, as it did in the soak.
  if (session) {
    // --home is refused together with --soak-seed, so the folder emptied here is the one under
    // --out and not one the user named as a home.
    home = std::filesystem::path(options->out) / "home";
    std::filesystem::remove_all(home, ec);
  }
  std::filesystem::create_directories(home, ec);
  if (ec) {
    err << "mirelo-sim: cannot make the home folder " << home.string() << ": " << ec.message()
        << "\n";
    return 1;
  }
  // From here on the path no longer depends on the working directory.
  home = std::filesystem::absolute(home);

  // The first case that applies wins. A script whose last event is at 12 s and that names no end
  // stops at 15 s. A session's end already takes --until into account, since that was passed to
  // GenerateSession(). Program arguments lengthen the run only when there is no script.
  double until = kRunWithoutScript;
  if (session)
    until = session->until;
  else if (options->until)
    until = *options->until;
  else if (script && script->until)
    until = *script->until;
  else if (script)
    until = script->lastEvent + kRunOn;
  else if (!options->programArguments.empty())
    until = kRunUntilExit;
  std::optional<double> framesEvery = options->framesEvery;
  if (session && !framesEvery) framesEvery = kSoakFramesEvery;
  // Decides only whether the filmstrip is written after the run, not whether pictures are taken.
  const bool pictures = (script && script->pictures) || framesEvery.has_value() || checked;

  Machine::Options machineOptions;
  machineOptions.seed = session ? session->seed : options->seed;
  machineOptions.home = home;
  machineOptions.program = program;
  Machine machine(machineOptions);
  World& w = machine.world();
  // Lines written while the machine was being built are printed first, and the echo is set after
  // that, so each line appears once and in order.
  for (const auto& line : w.transcript.lines())
    out << line << "\n";
  w.transcript.echo = [&out](const std::string& line) { out << line << "\n"; };

  // The world is applied before the launch, so the program starts on the machine the file
  // describes. The watcher is also made before the launch and can follow the program from its
  // start.
  ApplyWorld(world, machine);
  std::unique_ptr<RunWatcher> watcher;
  if (checked) watcher = watch(machine);
  machine.launch(options->programArguments);
  ScriptRun run{machine, w, {}};
  if (script) ScheduleScript(*script, run);
  w.outlinesPanels = options->showPanels;
  if (framesEvery) {
    const double every = *framesEvery;
    // Copied into each callback, because these locals are gone by the time runUntil() calls them.
    const std::string label = "every " + Seconds(every) + " s";
    const PictureOf of = options->framesOf;
    // Queues all pictures up front, the first after one interval and not at 0. Multiplying avoids
    // the drift of a running sum, and the small tolerance saves the last picture: with 0.1 s and
    // an end of 0.3 s, 3 * 0.1 comes out slightly above 0.3.
    for (long k = 1; static_cast<double>(k) * every <= until + 1e-9; ++k)
      machine.at(static_cast<double>(k) * every, [&w, label, of] { w.takeFilmFrame(label, of); });
  }
  // The film: a picture every 1/rate s of virtual time, each sample scheduling the next,
  // encoded as it comes.
  struct FilmSampler {
    // The sampler borrows these and its queued events hold `this`, so it must stay where it is
    // until runUntil() has returned.
    World& world;
    Machine& machine;
    GifFilm& film;
    PictureOf of;
    double rate, until;
    void sample(long k) {
      // Computed from the picture's number, so rounding errors do not add up. At 30 a second and
      // an end of 3 s, k runs from 0 to 90, which makes 91 samples.
      const double t = static_cast<double>(k) / rate;
      // With nothing to show, this sample adds no frame, but the next one is still scheduled.
      if (auto p = world.pictureOf(of, 1)) film.add(t, *p);
      const double next = static_cast<double>(k + 1) / rate;
      // Only one sample waits in the queue at a time, however long the film: an hour at 100 a
      // second would otherwise queue 360,000 events at once.
      if (next <= until + 1e-9) machine.at(next, [this, k] { sample(k + 1); });
    }
  };
  GifFilm film;
  FilmSampler sampler{w, machine, film, options->filmOf, options->filmRate, until};
  if (options->film) {
    std::filesystem::path filmPath = *options->film;
    if (filmPath.has_parent_path()) std::filesystem::create_directories(filmPath.parent_path(), ec);
    std::string problem;
    // Opened before virtual time starts, so a path that cannot be written ends the command at once
    // and not after a long run.
    if (!film.open(filmPath, &problem)) {
      err << "mirelo-sim: cannot write " << filmPath.string() << ": " << problem << "\n";
      return 1;
    }
    machine.at(0, [&sampler] { sampler.sample(0); });
  }
  // The pictures and film samples above were only queued; they are taken in this call.
  machine.runUntil(until);
  std::optional<std::string> broken;
  // Asked for before the echo is switched off and the transcript saved, so lines the verdict may
  // add reach both.
  if (watcher) broken = watcher->verdict();
  // Lines added from here on are not printed in between the result messages.
  w.transcript.echo = nullptr;
  out.flush();

  // The outputs; files an earlier run left there go first.
  std::filesystem::path dir = options->out;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    err << "mirelo-sim: cannot make the output folder " << dir.string() << ": " << ec.message()
        << "\n";
    return 1;
  }
  // Clears by name, so a filmstrip or log from an earlier run cannot pass for one of this run.
  // Other files stay, among them the film, which is already written by now. world.json and
  // script.json go only in a soak replay, which writes them anew.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const auto name = entry.path().filename();
    if (name == "transcript.txt" || name == "filmstrip.png" || name == kStandardOutput ||
        name.extension() == ".log" || (session && (name == kSoakWorld || name == kSoakScript)))
      std::filesystem::remove(entry.path(), ec);
  }
  std::vector<std::string> written;
  if (session) {
    // Pairs each file name with a pointer, so the documents are not copied. They are the ones
    // parsed above, so the saved files describe the run just made.
    for (const auto& [name, document] :
         {std::pair{kSoakWorld, &session->world}, std::pair{kSoakScript, &session->script}}) {
      std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
      f << document->dump(2) << "\n";
      if (!f) {
        err << "mirelo-sim: cannot write " << (dir / name).string() << "\n";
        return 1;
      }
      written.push_back(name);
    }
  }
  {
    std::ofstream t(dir / "transcript.txt", std::ios::binary | std::ios::trunc);
    t << w.transcript.text();
    if (!t) {
      err << "mirelo-sim: cannot write " << (dir / "transcript.txt").string() << "\n";
      return 1;
    }
    written.push_back("transcript.txt");
  }
  // What the program wrote to its standard output, byte for byte.
  if (const std::string& output = machine.process().standardOutput; !output.empty()) {
    std::ofstream o(dir / kStandardOutput, std::ios::binary | std::ios::trunc);
    o << output;
    if (!o) {
      err << "mirelo-sim: cannot write " << (dir / kStandardOutput).string() << "\n";
      return 1;
    }
    written.push_back(kStandardOutput);
  }
  // Whatever the program wrote in the simulated Library/Logs during the run.
  const auto logs = machine.logFiles();
  for (const auto& log : logs) {
    std::filesystem::copy_file(log, dir / log.filename(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      err << "mirelo-sim: cannot copy " << log.string() << ": " << ec.message() << "\n";
      return 1;
    }
    written.push_back(log.filename().string());
  }
  // Only a note; a run without a log still counts as a success.
  if (logs.empty()) out << "Mirelo wrote no log (in " << (home / "Library/Logs").string() << ")\n";
  // The filmstrip is made from the pictures in `w.film`; the local `film` is the GIF. Having no
  // pictures is reported but does not change the exit status.
  if (pictures) {
    if (w.film.empty()) {
      out << "no pictures were taken: the bar never showed\n";
    } else if (!WriteFilmstrip(w.film, dir / "filmstrip.png")) {
      err << "mirelo-sim: cannot write " << (dir / "filmstrip.png").string() << "\n";
      return 1;
    } else {
      written.push_back("filmstrip.png");
    }
  }
  if (options->film) {
    // Unlike an empty filmstrip, a film that cannot be finished ends the command with status 1,
    // and the message says so when it has no frames.
    if (!film.finish(until)) {
      err << "mirelo-sim: cannot write " << *options->film
          << (film.frameCount() == 0 ? " (nothing showed to film)" : "") << "\n";
      return 1;
    }
    out << "film: " << film.frameCount() << " frames, " << film.width() << " x " << film.height()
        << " pixels, in " << std::filesystem::absolute(*options->film).string() << "\n";
  }
  // Lists the files in the order they were written. The film is left out, since it has its own
  // line and may lie in another folder.
  std::string list;
  for (const auto& f : written)
    list += (list.empty() ? "" : ", ") + f;
  out << "outputs in " << std::filesystem::absolute(dir).string() << ": " << list << "\n";
  // The verdict comes last, so a broken run still leaves its transcript, logs and pictures to look
  // at. An output that could not be written has already returned 1 before this point.
  if (!checked) return 0;
  if (!broken) {
    out << "checked: every invariant and promise kept\n";
    return 0;
  }
  out << "broken: " << *broken << "\n";
  return 3;
}

}  // namespace sim::scenario
