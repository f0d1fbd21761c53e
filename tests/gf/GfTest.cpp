// The dialog manager's last windows, which are MFC windows as well.
#include <gtest/gtest.h>

#include "Afx.h"
#include "GfDialogManager.h"
#include "GfWind.h"

TEST(GfDialogManager, LastWindowIsAnMfcWindow) {
    GfDialogManager* dialogs = GfDialogManager::instance();
    EXPECT_EQ(dialogs->getLastWind(nullptr, false), nullptr);
    GfWind<CWnd> dialog, owner;
    dialogs->setLastWind(&dialog);
    IGfWind* last = dialogs->getLastWind(&owner, false);
    ASSERT_EQ(last, &dialog);
    EXPECT_EQ(dynamic_cast<CWnd*>(last), static_cast<CWnd*>(&dialog));
    EXPECT_EQ(dialogs->getLastWind(&owner, true), nullptr);

    GfWind<CFrameWnd> own;
    dialogs->setLastWind(&own, &owner);
    EXPECT_EQ(dialogs->getLastWind(&owner, true), &own);
    dialogs->setLastWind(nullptr, &owner);
    dialogs->setLastWind(nullptr);
    EXPECT_EQ(dialogs->getLastWind(&owner, false), nullptr);
}
