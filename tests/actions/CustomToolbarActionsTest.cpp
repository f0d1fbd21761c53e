// The custom toolbar buttons: free ids from 48001, tooltips and actions, their order and copies.
#include "ActionsTestSupport.h"

namespace {

using Data = NKAdditionalToolbarActions::CUSTOM_TOOLBAR_DATA;

NKAdditionalToolbarActions& buttons() {
    return *NKAdditionalToolbarActions::getInstance();
}

bool operator==(const Data& left, const Data& right) {
    return left.id == right.id && left.text == right.text && left.tooltip == right.tooltip &&
           left.action == right.action;
}

std::vector<unsigned> idsOf(const std::vector<Data>& data) {
    std::vector<unsigned> ids;
    for (const Data& record : data) ids.push_back(record.id);
    return ids;
}

using CustomToolbarActions = ActionsTest;

}  // namespace

TEST_F(CustomToolbarActions, NextFreeIdIsTheSmallestUnusedFrom48001) {
    struct Step {
        bool add;
        unsigned id;
        unsigned nextFree;
    };
    const Step steps[] = {
        {true, 48001, 48002},  {true, 48003, 48002}, {true, 48002, 48004},
        {false, 48001, 48001}, {true, 100, 48001},   {true, 4294967295u, 48001},
        {false, 48999, 48001},
    };
    EXPECT_EQ(buttons().getNextFreeID(), 48001u);
    for (const Step& step : steps) {
        if (step.add)
            buttons().addCustomToolbarData({step.id, L"", L"", L""});
        else
            buttons().removeCustomToolbarData(step.id);
        EXPECT_EQ(buttons().getNextFreeID(), step.nextFree) << step.id;
        EXPECT_EQ(buttons().getNextFreeID(), step.nextFree) << "nothing is reserved";
    }
}

TEST_F(CustomToolbarActions, TooltipAndActionOfARecord) {
    buttons().addCustomToolbarData({48001, L"t", L"Old tip", L"Old action"});
    buttons().addCustomToolbarData({48001, L"Text", L"Tip", L"Act"});
    buttons().addCustomToolbarData({48002, L"Text", L"", L""});
    struct Case {
        unsigned id;
        bool found;
        const wchar_t* tooltip;
        const wchar_t* action;
    };
    const Case cases[] = {
        {48001, true, L"Tip", L"Act"},
        {48002, false, L"", L""},
        {48003, false, L"unchanged", L"unchanged"},
    };
    for (const Case& c : cases) {
        ZString tooltip = L"unchanged", action = L"unchanged";
        EXPECT_EQ(buttons().getTooltip(tooltip, c.id), c.found) << c.id;
        EXPECT_EQ(buttons().getAction(action, c.id), c.found) << c.id;
        EXPECT_EQ(tooltip, c.tooltip) << c.id;
        EXPECT_EQ(action, c.action) << c.id;
    }

    Data data{1, L"x", L"y", L"z"};
    EXPECT_TRUE(buttons().getCustomToolbarData(data, 48001));
    EXPECT_TRUE(data == (Data{48001, L"Text", L"Tip", L"Act"}));
    EXPECT_FALSE(buttons().getCustomToolbarData(data, 48003));
    EXPECT_TRUE(data == (Data{48003, L"", L"", L""}));
}

TEST_F(CustomToolbarActions, AllDataInAscendingIdOrder) {
    std::vector<Data> data{{1, L"stale", L"", L""}};
    buttons().getAllData(data);
    EXPECT_TRUE(data.empty());
    for (unsigned id : {48005u, 12u, 48001u}) buttons().addCustomToolbarData({id, L"", L"", L""});
    buttons().getAllData(data);
    EXPECT_EQ(idsOf(data), (std::vector<unsigned>{12, 48001, 48005}));
}

TEST_F(CustomToolbarActions, CopiesHoldAllRecords) {
    buttons().addCustomToolbarData({48001, L"Text", L"Tip", L"Act"});
    NKAdditionalToolbarActions copy(buttons());
    buttons().clear();
    ZString action;
    EXPECT_TRUE(copy.getAction(action, 48001));
    EXPECT_EQ(action, L"Act");
    EXPECT_FALSE(buttons().getAction(action, 48001));
    buttons() = copy;
    EXPECT_EQ(buttons().getNextFreeID(), 48002u);
}
