// Plug-in hooks: which files are taken as hooks, what a hook sees when it
// runs, the variables of a change, and the caller's error record, which no
// plug-in call may change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_plugin.h"
#include "qlib_err.h"
#include "qorv_plugin.h"

namespace
{

// Copies the accepted hook paths in list order. A null list reads as no hooks, which is the state
// after a failed init or an exit.
std::vector<std::string> Hooks(const PLUGIN_COMMON_DATA &st)
{
    std::vector<std::string> paths;
    for (int i = 0; st.pslPlugin && i < static_cast<int>(st.pslPlugin->nItem); ++i) {
        paths.push_back(QLIBCSzListGet(st.pslPlugin, i));
    }
    return paths;
}

// A hook that answers the version question with answer. It is owned by uid and has mode mode, root
// and 0755 by default.
fixture::Hook MakeHook(const std::string &answer, uid_t uid = 0, mode_t mode = 0755)
{
    fixture::Hook hook;
    hook.answer = answer;
    hook.uid = uid;
    hook.mode = mode;
    return hook;
}

fixture::Hook HangingHook()
{
    fixture::Hook hook;
    hook.hangOnVersion = true;
    return hook;
}

// Elapsed seconds on the steady clock, for the timeout bounds.
double SecondsOf(const std::chrono::steady_clock::time_point &start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The caller's error record, set before a plug-in call and expected after it.
void SetCallerRecord()
{
    // ExpectCallerRecord checks code, file and line, so a call that changes any one of them is
    // caught.
    QLIBCErrSet(0x4500, "caller.cpp", 77);
}

void ExpectCallerRecord(const char *what)
{
    EXPECT_EQ(QLIBCErrGet(), 0x4500) << what;
    EXPECT_STREQ(QLIBCErrGetFile(), "caller.cpp") << what;
    EXPECT_EQ(QLIBCErrGetLine(), 77) << what;
}

TEST(PluginInit, TakesOnlyHooksThatFitTheModuleAndRootAlone_MayChange)
{
    fixture::LayOut(fixture::Appliance());
    // The table shows the rules. user, service, net and group accept version 1.0, while share
    // accepts only 2.0. The answer may be quoted, wrapped in blanks or a CR, or followed by words.
    // The minor version must be a number that fits an int. The file, or the target of a link, must
    // belong to root and be writable by neither group nor others.
    const struct {
        const char *label;
        const char *module;
        fixture::Hook hook;
        bool link = false; // a link to the hook file placed in the folder
        bool accepted;
    } cases[] = {
        {"user answers 1.0", "user", MakeHook("1.0"), false, true},
        {"answer in double quotes", "user", MakeHook("\"1.0\""), false, true},
        {"blanks and CR around it", "service", MakeHook(" \t1.0\r"), false, true},
        {"words after the version", "net", MakeHook("1.0 beta"), false, true},
        {"user answers 2.0", "user", MakeHook("2.0"), false, false},
        {"user answers 1.1", "group", MakeHook("1.1"), false, false},
        {"share answers 2.0", "share", MakeHook("2.0"), false, true},
        {"share answers 2.1", "share", MakeHook("2.1"), false, false},
        {"share answers 1.0", "share", MakeHook("1.0"), false, false},
        {"no answer", "user", MakeHook(""), false, false},
        {"hangs on the question", "user", HangingHook(), false, false},
        {"no minor", "user", MakeHook("1"), false, false},
        {"not a number", "user", MakeHook("one.zero"), false, false},
        {"minor beyond int", "user", MakeHook("1.99999999999"), false, false},
        {"owned by another user", "user", MakeHook("1.0", 1000), false, false},
        {"mode 0666", "user", MakeHook("1.0", 0, 0666), false, false},
        {"group may write", "user", MakeHook("1.0", 0, 0775), false, false},
        {"link to a root hook", "user", MakeHook("1.0"), true, true},
        {"link to another user's hook", "user", MakeHook("1.0", 1000), true, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets its own event and a hook numbered from 1, so hookN belongs to cases[N-1].
        std::string event = "case" + std::to_string(++n);
        std::string name = "hook" + std::to_string(n);
        std::string target = fixture::PluginHook(event, name, c.hook);
        std::string expected = target;
        // For a link case, the hook moves to /usr/lib/hooks and a symlink to it takes its place.
        // The accepted path is the link's.
        if (c.link) {
            std::string real = "/usr/lib/hooks/" + name;
            fixture::MakeDirs("/usr/lib/hooks");
            ASSERT_EQ(rename(target.c_str(), real.c_str()), 0);
            ASSERT_EQ(symlink(real.c_str(), target.c_str()), 0);
        }
        PLUGIN_COMMON_DATA st;
        ASSERT_EQ(QORVPluginInit(c.module, event.c_str(), &st), 0) << c.label;
        EXPECT_EQ(st.blInit, 1) << c.label;
        EXPECT_EQ(Hooks(st), c.accepted ? std::vector<std::string>{expected} : std::vector<std::string>{}) << c.label;
        QORVPluginExit(&st);
    }
    // Files root should not run are not even asked.
    auto asked = fixture::HookVersionQuestions();
    // Cases 15, 16, 17 and 19 are the other owner, mode 0666, mode 0775 and the link to another
    // user's hook. These must be rejected before the hook is run to ask its version.
    for (int i : {15, 16, 17, 19}) {
        EXPECT_EQ(asked.count("hook" + std::to_string(i)), 0u) << cases[i - 1].label;
    }
    // An accepted hook is asked for its version exactly once.
    EXPECT_EQ(asked["hook1"], 1);
}

TEST(PluginInit, AHookThatHangsOnTheVersionQuestionIsDroppedAfterTwoSeconds)
{
    fixture::LayOut(fixture::Appliance());
    fixture::Hook hangs;
    hangs.hangOnVersion = true;
    // Init must give up on the hanging hook and still take b-good. The 1.9 and 5.0 bounds allow
    // for scheduling around the two-second limit.
    fixture::PluginHook("user_set", "a-hangs", hangs);
    std::string good = fixture::PluginHook("user_set", "b-good");
    PLUGIN_COMMON_DATA st;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(QORVPluginInit("user", "user_set", &st), 0);
    double seconds = SecondsOf(start);
    EXPECT_EQ(Hooks(st), std::vector<std::string>{good});
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 5.0);
    QORVPluginExit(&st);
}

TEST(PluginInit, ScansTheSystemFolderThenTheLocalOne)
{
    fixture::LayOut(fixture::Appliance());
    // The local hook is made first but must be listed after the system one, so the order comes
    // from the folders.
    std::string local = fixture::PluginHook("net/ifname_change", "local", {}, true);
    std::string system = fixture::PluginHook("net/ifname_change", "system");
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("net", "net/ifname_change", &st), 0);
    EXPECT_EQ(Hooks(st), (std::vector<std::string>{system, local}));
    QORVPluginExit(&st);
}

TEST(PluginInit, NoFolderMeansNoHooks)
{
    fixture::LayOut(fixture::Appliance());
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("group", "group_set", &st), 0);
    EXPECT_EQ(st.blInit, 1);
    EXPECT_TRUE(Hooks(st).empty());
    // With no hooks, the action still returns 0.
    EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_PRE, &st), 0);
    QORVPluginExit(&st);
}

TEST(PluginInit, RefusesUnknownModulesAndNullArgumentsLeavingTheHandleClear)
{
    fixture::LayOut(fixture::Appliance());
    fixture::PluginHook("user_set", "hook");
    PLUGIN_COMMON_DATA st;
    // The cases are the wrong case in the module name, an unknown module, and each null argument.
    // Each must give -1, keep the caller's record and leave st cleared. The syslog line names the
    // module and the event.
    const struct {
        const char *module;
        const char *event;
        PLUGIN_COMMON_DATA *handle;
    } cases[] = {
        {"User", "user_set", &st}, {"disk", "user_set", &st},     {nullptr, "user_set", &st},
        {"user", nullptr, &st},    {"user", "user_set", nullptr},
    };
    for (const auto &c : cases) {
        SetCallerRecord();
        EXPECT_EQ(QORVPluginInit(c.module, c.event, c.handle), -1);
        ExpectCallerRecord(c.module ? c.module : "(null module)");
        EXPECT_EQ(st.blInit, 0);
        EXPECT_EQ(st.pslPlugin, nullptr);
        EXPECT_EQ(st.pshArg, nullptr);
    }
    EXPECT_TRUE(fixture::SyslogHas("Plugin init Failed (module disk envent user_set)"));
}

TEST(PluginAction, HooksSeeOnlyPathAndTheVariablesOfTheChange)
{
    fixture::LayOut(fixture::Appliance());
    fixture::PluginHook("group_set", "hook");
    // A variable set in the test process must not reach the hook. The expected environment holds
    // only PATH and the variables set on the handle.
    setenv("SECRET_OF_THE_CALLER", "x", 1);
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("group", "group_set", &st), 0);
    ASSERT_EQ(QORVPluginSetArg(&st, "ORIGIN_GROUP_NAME", "staff"), 0);
    ASSERT_EQ(QORVPluginSetArg(&st, "GROUP_NAME", "first"), 0);
    // Setting a name again replaces its value instead of adding a second entry.
    ASSERT_EQ(QORVPluginSetArg(&st, "GROUP_NAME", "crew"), 0); // replaces
    ASSERT_EQ(QORVPluginAction(QORV_PLUGIN_PRE, &st), 0);
    // The int is passed as decimal text. Because it is set between the two actions, it appears
    // only in the post run.
    ASSERT_EQ(QORVPluginSetArgInt(&st, "RESULT", -1), 0);
    ASSERT_EQ(QORVPluginAction(QORV_PLUGIN_POST, &st), 0);
    QORVPluginExit(&st);
    unsetenv("SECRET_OF_THE_CALLER");

    auto runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 2u);
    // PRE runs each hook with --pre, and POST runs it with --post.
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"--pre"});
    EXPECT_EQ(runs[1].args, std::vector<std::string>{"--post"});
    const std::map<std::string, std::string> pre = {
        {"PATH", "/sbin:/bin:/usr/sbin:/usr/bin:/usr/qorv/sbin:/usr/qorv/bin:/usr/local/sbin:/usr/local/bin"},
        {"ORIGIN_GROUP_NAME", "staff"},
        {"GROUP_NAME", "crew"},
    };
    EXPECT_EQ(runs[0].env, pre);
    auto post = pre;
    post["RESULT"] = "-1";
    EXPECT_EQ(runs[1].env, post);
}

TEST(PluginAction, WithoutAHookForTheEventNoChildIsForked)
{
    fixture::LayOut(fixture::Appliance());
    // One folder missing, the other holding only a hook of another version.
    fixture::PluginHook("share_set", "old", MakeHook("1.0"), true);
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("share", "share_set", &st), 0);
    ASSERT_TRUE(Hooks(st).empty());
    ASSERT_EQ(QORVPluginSetArg(&st, "SHARE_NAME", "public"), 0);
    {
        // The probe watches for a fork while it is in scope.
        fixture::ChildProbe probe;
        SetCallerRecord();
        EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_PRE, &st), 0);
        EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_POST, &st), 0);
        ExpectCallerRecord("no hooks");
        EXPECT_FALSE(probe.Forked());
    }
    QORVPluginExit(&st);

    // A hook put in place afterwards is found by the next change and runs
    // as before, in a child of its own.
    fixture::PluginHook("share_set", "new", MakeHook("2.0"));
    ASSERT_EQ(QORVPluginInit("share", "share_set", &st), 0);
    ASSERT_EQ(Hooks(st).size(), 1u);
    ASSERT_EQ(QORVPluginSetArg(&st, "SHARE_NAME", "public"), 0);
    {
        fixture::ChildProbe probe;
        EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_PRE, &st), 0);
        EXPECT_TRUE(probe.Forked());
    }
    QORVPluginExit(&st);
    auto runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].name, "new");
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"--pre"});
    EXPECT_EQ(runs[0].env["SHARE_NAME"], "public");
}

TEST(PluginAction, AListWithANullEntryKeepsTheNumbersOfTheOthers)
{
    fixture::LayOut(fixture::Appliance());
    fixture::PluginHook("net/ifname_change", "hook");
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("net", "net/ifname_change", &st), 0);
    // With a null middle entry, IFNAME_NUM still counts 3 and the others keep the numbers 1 and 3.
    // IFNAME_2 is not set at all.
    const char *rgszNames[] = {"eth0", nullptr, "eth2"};
    ASSERT_EQ(QORVPluginSetArgList(&st, "IFNAME", rgszNames, 3), 0);
    ASSERT_EQ(QORVPluginAction(QORV_PLUGIN_PRE, &st), 0);
    QORVPluginExit(&st);
    auto runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].env["IFNAME_NUM"], "3");
    EXPECT_EQ(runs[0].env["IFNAME_1"], "eth0");
    EXPECT_EQ(runs[0].env.count("IFNAME_2"), 0u);
    EXPECT_EQ(runs[0].env["IFNAME_3"], "eth2");
    // The four variables are IFNAME_NUM, IFNAME_1, IFNAME_3 and PATH.
    EXPECT_EQ(runs[0].env.size(), 4u); // PATH too
}

TEST(PluginAction, AHookThatHangsIsStoppedAndTheNextRuns)
{
    fixture::LayOut(fixture::Appliance());
    fixture::Hook hangs = MakeHook("2.0");
    // The first hook hangs when run. The action stops it after about two seconds and still runs
    // the quick one. A syslog line names the stopped hook's path.
    hangs.hangOnRun = true;
    fixture::PluginHook("share_set", "a-hangs", hangs);
    fixture::PluginHook("share_set", "b-quick", MakeHook("2.0"));
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("share", "share_set", &st), 0);
    ASSERT_EQ(Hooks(st).size(), 2u);
    // Whatever order the folder lists them in, both run and the hung one
    // costs its two seconds.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_POST, &st), 0);
    double seconds = SecondsOf(start);
    QORVPluginExit(&st);
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 5.0);
    auto runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(fixture::SyslogHas("Fail to execute service plugin script (/usr/libexec/share_set/a-hangs 5)"));
}

TEST(PluginAction, AHookReplacedSinceInitByOneOthersMayChangeDoesNotRun)
{
    fixture::LayOut(fixture::Appliance());
    std::string path = fixture::PluginHook("user_set", "hook");
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("user", "user_set", &st), 0);
    // Making the file writable by others after init gets it skipped at run time, though init
    // accepted it. The action still returns 0.
    ASSERT_EQ(chmod(path.c_str(), 0757), 0);
    EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_PRE, &st), 0);
    QORVPluginExit(&st);
    EXPECT_TRUE(fixture::HookRuns().empty());
}

TEST(PluginAction, ExitCodesOfHooksAreNotLookedAt)
{
    fixture::LayOut(fixture::Appliance());
    fixture::Hook fails;
    // A hook that exits with 3 still counts as run, and the action returns 0.
    fails.runScript = "exit 3";
    fixture::PluginHook("user_set", "hook", fails);
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("user", "user_set", &st), 0);
    EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_PRE, &st), 0);
    QORVPluginExit(&st);
    EXPECT_EQ(fixture::HookRuns().size(), 1u);
}

TEST(PluginAction, FailuresKeepTheCallersErrorRecord)
{
    fixture::LayOut(fixture::Appliance());
    fixture::PluginHook("user_set", "hook");
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("user", "user_set", &st), 0);

    SetCallerRecord();
    // Each refused call returns -1 and keeps the caller's record: run code 6, a null handle, an
    // empty name, a null value and a null list.
    EXPECT_EQ(QORVPluginAction(6, &st), -1);
    ExpectCallerRecord("run code 6");
    EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_PRE, nullptr), -1);
    ExpectCallerRecord("null handle");
    EXPECT_EQ(QORVPluginSetArg(&st, "", "x"), -1);
    ExpectCallerRecord("empty name");
    EXPECT_EQ(QORVPluginSetArg(&st, "NAME", nullptr), -1);
    ExpectCallerRecord("null value");
    EXPECT_EQ(QORVPluginSetArgList(&st, "LIST", nullptr, 2), -1);
    ExpectCallerRecord("null list");
    // A variable the environment cannot hold makes the run itself fail.
    ASSERT_EQ(QORVPluginSetArg(&st, "A=B", "x"), 0);
    EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_PRE, &st), -1);
    ExpectCallerRecord("child failed");
    EXPECT_TRUE(fixture::HookRuns().empty());
    EXPECT_EQ(QORVPluginExit(nullptr), -1);
    ExpectCallerRecord("exit of null");
    // Success leaves it too.
    EXPECT_EQ(QORVPluginSetArg(&st, "NAME", "x"), 0);
    EXPECT_EQ(QORVPluginExit(&st), 0);
    ExpectCallerRecord("success");
    // Both failures still reach syslog with a code in the line, even though the caller's record is
    // kept.
    EXPECT_TRUE(fixture::SyslogHas("Plugin action Failed [0x0D00"));
    EXPECT_TRUE(fixture::SyslogHas("Plugin action Failed [0x8000"));
}

TEST(PluginExit, ClearsTheHandleAndASecondExitDoesNoHarm)
{
    fixture::LayOut(fixture::Appliance());
    fixture::PluginHook("user_set", "hook");
    PLUGIN_COMMON_DATA st;
    ASSERT_EQ(QORVPluginInit("user", "user_set", &st), 0);
    // Exit clears all three fields, and a second exit on the cleared handle returns 0.
    ASSERT_EQ(QORVPluginExit(&st), 0);
    EXPECT_EQ(st.blInit, 0);
    EXPECT_EQ(st.pslPlugin, nullptr);
    EXPECT_EQ(st.pshArg, nullptr);
    EXPECT_EQ(QORVPluginExit(&st), 0);
    // A cleared handle runs nothing and takes no variable.
    EXPECT_EQ(QORVPluginAction(QORV_PLUGIN_POST, &st), 0);
    EXPECT_EQ(QORVPluginSetArg(&st, "NAME", "x"), -1);
    EXPECT_TRUE(fixture::HookRuns().empty());
}

} // namespace
