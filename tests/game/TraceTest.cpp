// The replay trace line of a frame: the bar's counters, the bartender, then every actor in list order.
#include "GameFixture.h"
#include "game/BarTrace.h"

namespace {

class TraceTest : public GameFixture {};

TEST_F(TraceTest, GlassesFirstNewestFirstThenGuests)
{
    StartPlay(2);
    Glass* older = PutGlass(1, 200);
    PutGlass(0, 250);
    older->held = true;
    PutGlass(2, 100, true)->falling = true;
    PutGlass(3, 40)->broken = true;
    EXPECT_EQ(TraceLine(game(), 7), "7 play 0 3 2 B0:4 M3:40:b M2:100:x M0:250:f M1:200:h G0:80:w G1:65:w");
}

}  // namespace
