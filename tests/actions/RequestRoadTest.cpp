// The host reads its used actions from a settings file and then builds its menus.
#include <memory>

#include "ActionsTestSupport.h"
#include "AfActionManager.h"
#include "NKUsedActions.h"
#include "NkActionCategory.h"
#include "TempDir.h"

namespace {

const char* const kSettingsFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<settings>
  <node name="STATION">
    <node name="NKTools">
      <node name="UsedActions">
        <setting name="32771" type="DS_STRING"><value>FileNewProject</value></setting>
        <setting name="32772" type="DS_STRING"><value>FileOpenProject</value></setting>
        <setting name="32790" type="DS_STRING">
          <value>XGedStartInteractionAction /Name:Draw /Mode:2</value>
        </setting>
        <setting name="32791" type="DS_STRING"><value>ViewZoomIn /Step:2</value></setting>
      </node>
      <node name="ActionCategory">
        <setting name="1" type="DS_STRING">
          <value>FileNewProject</value>
          <value>FileOpenProject;1001</value>
        </setting>
        <setting name="3" type="DS_STRING"><value>ViewZoomIn</value></setting>
        <setting name="17" type="DS_STRING"><value>ToolsMacro</value></setting>
      </node>
    </node>
    <node name="SYSTEM">
      <node name="HideMenuItem">
        <setting name="ViewZoomIn" type="DS_STRING"><value>HostDecider</value></setting>
      </node>
    </node>
  </node>
</settings>
)";

// The host's action that decides on a hidden menu item.
class HostDecider : public AfAction {
  public:
    explicit HostDecider(ZString& askedKey) : AfAction(L"HostDecider"), m_askedKey(askedKey) {}
    bool isExecutable(AfActionCallingContext& context) override {
        m_askedKey = context.getParameter(ZString(L"MenuAction"));
        return false;
    }

  private:
    ZString& m_askedKey;
};

using RequestRoad = ActionsTest;

}  // namespace

TEST_F(RequestRoad, HostReadsItsUsedActionsAndBuildsAMenu) {
    TempDir dir;
    ZString file = ZString::fromUtf8(dir.write("settings.xml", kSettingsFile));
    ASSERT_TRUE(ZSettings::readSettings(file, ZSettings::createMissing, ZString()));
    ZString askedKey;
    AfActionManager* framework = AfActionManager::getInstance();
    framework->addAction(std::make_unique<HostDecider>(askedKey));

    NKUsedActions used;
    ASSERT_TRUE(used.readAllUsedActions());

    struct ShortText {
        const wchar_t* key;
        const wchar_t* text;
    };
    const ShortText shortTexts[] = {
        {L"FileNewProject", L"New Project"},
        {L"FileOpenProject", L"Open Project"},  // the category's id replaces the command's
        {L"Draw", L"Draw"},
        {L"ViewZoomIn", L"Zoom In"},
    };
    for (const ShortText& expected : shortTexts) {
        ZString text;
        EXPECT_TRUE(framework->getShortText(text, expected.key)) << ZString(expected.key).toUtf8();
        EXPECT_EQ(text, expected.text) << ZString(expected.key).toUtf8();
    }

    NkActionCategory* categories = NkActionCategory::getInstance();
    EXPECT_EQ(categories->getCategory(L"FileOpenProject"), L"File");
    EXPECT_EQ(categories->getCategory(L"ViewZoomIn"), L"View");
    EXPECT_EQ(categories->getCategory(L"ToolsMacro"), L"Tools");
    std::vector<ZMultiLangString> names;
    categories->getCatNamesAsMls(names);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front().getText(), L"Administration");

    CString name;
    EXPECT_TRUE(used.getActionName(32791, name));
    EXPECT_EQ(name, L"ViewZoomIn");
    EXPECT_TRUE(used.showMenuItem(L"FileNewProject"));
    EXPECT_FALSE(used.showMenuItem(L"ViewZoomIn"));
    EXPECT_EQ(askedKey, L"ViewZoomIn");
    framework->removeAction(L"HostDecider");
}
