# kova's program cases, in the order they were written (the first of two files): included by
# tests/CMakeLists.txt, so paths are the tests folder's.
# kova's program cases: those that read no pixels and no drawing's log lines run with
# --gfx null --gl null, as the software rasteriser takes most of a drawn frame's time. Those that
# probe their frames draw them small (--screen 320x240, larger where a small part or a text must
# stay legible) and give the probe points, boxes and counts in 1024x768 pixels (kt_frame_probe
# --as), so each still means the place and the share measured on the full window.
# The sample world's dancer plays its looping clip on the "Animation" workers: each pass logs
# its two text keys, and the second pass fires them again.
add_test(NAME KovaGame.LogShowsTheSampleDancerLoopingItsClip
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --fps 30 --frames 75 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_dancer_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.LogShowsTheSampleDancerLoopingItsClip PROPERTIES
  PASS_REGULAR_EXPRESSION "players run as jobs on the \"Animation\" workers.*animation Dancer_1: text key \"step\".*animation Dancer_1: text key \"land\".*animation Dancer_1: text key \"step\"")
# The sample store lists its packs per shop category as the game values are activated: the
# current price, its currency and whether a timed offer runs.
add_test(NAME KovaGame.LogListsTheSampleStoreByCategory
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 30 --frames 5 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_store_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.LogListsTheSampleStoreByCategory PROPERTIES
  PASS_REGULAR_EXPRESSION "Store: MainShop: WelcomePack 10.00 gems, offer not running.*Store: Gems: GemsSmall 2000.00 Stars, no offer.*Store: Coins: StarsSmall 5.00 gems, no offer.*Store: PerkPacks: StarterPerks 400.00 Stars.*Store: Licenses: MasterLicence 30.00 gems.*Store: DriversFantasy: FantasyCup 50.00 gems")
# The boot's UI group brings the front end's screen and element packages: both load within the
# asset budget, the screens and the stage into their managers. The game screens bind to the boot
# page and the transitions overlay, and the boot page opens once the group is in.
add_test(NAME KovaUI.TheSampleFrontEndPackagesLoadWithinTheBudget
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --fps 30 --frames 40 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ui_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaUI.TheSampleFrontEndPackagesLoadWithinTheBudget PROPERTIES
  PASS_REGULAR_EXPRESSION "UI: screen 10 bound to page mp_boot.*UI: screen 20 bound to page op_transitions.*UI: screen package 1 loaded in [1-9][0-9]* frames \\(budget 15.0 ms\\); 2 screens, 1 stages.*UI: element package loaded in [1-9][0-9]* frames \\(budget 15.0 ms\\), code 0.*StateBoot: UI group ui_functional loaded.*UI: page mp_boot transitioning on.*UI: page mp_boot active")
# The sample world's walker runs its animation network: console messages switch its state at
# the times they ask for, and its events are logged with the root motion between them (on the
# fixed frame step, so the motion between events does not depend on the machine's load).
add_test(NAME KovaGame.LogShowsTheSampleWalkerSwitchingStatesOnMessages
  COMMAND sh -c "sh \"$2/tests/program/fixed_step_resources.sh\" \"$1/res\" \"$2\" && rm -rf \"$1/docs\" && mkdir -p \"$1/docs\" && printf 'morpheme Walker_1 walk\\nmorpheme Walker_1 stop 1.2\\n' | \"$0\" --resources \"$1/res\" --documents \"$1/docs\" --log --gl null --gfx null --fps 60 --frames 120 --console 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_walker_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.LogShowsTheSampleWalkerSwitchingStatesOnMessages PROPERTIES
  PASS_REGULAR_EXPRESSION "Walker_1 takes message \"walk\".*Walker_1: state \"Root\\|Walk\".*event \"footLeft\" \\(user 2, discrete.*event \"footRight\".*root moved 0.000 0.000 0.[3-4].*Walker_1 takes message \"stop\".*Walker_1: state \"Root\\|Stand\".*event \"settle\"")
# kova --kart-log with a recorded drive: each grid kart's wheels sit on the hub bones of its rig's
# pose (the kart template's animation network); the program's race gives the grid karts entrants, kart 0
# steers from the replay's touch stick, the others follow the centre line as scripted drivers;
# the log's last line of each kart: the scripted ones are past the first bend (x below 0) at
# speed. Kart 0's replay steers by frame from the green light; on the fixed frame step 1,210
# frames are the 3.5 s of the start lights and 16.7 s of racing whatever the machine's load; by
# then kart 0 has crossed the line from the grid behind it and is on lap 1.
add_test(NAME KovaKarts.TheSampleRaceLogsEveryKartAndItsDriversTakeTheFirstBend
  COMMAND sh -c "sh \"$2/tests/program/fixed_step_resources.sh\" \"$1/res\" \"$2\" && rm -rf \"$1/docs\" && mkdir -p \"$1/docs\" && rm -f \"$1/karts.csv\" && \"$0\" --resources \"$1/res\" --gl null --gfx null --documents \"$1/docs\" --log --fps 0 --frames 1710 --karts 4 --kart-log \"$1/karts.csv\" --touch-replay \"$2/tests/program/kart_drive.txt\" 2>&1 && head -1 \"$1/karts.csv\" && for k in 0 1 2 3; do awk -F, -v k=$k '$2 == k' \"$1/karts.csv\" | tail -1; done"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_karts_drive ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheSampleRaceLogsEveryKartAndItsDriversTakeTheFirstBend PROPERTIES
  PASS_REGULAR_EXPRESSION "track piece tr_00_00_00: [0-9]+ triangles.*Kart 0: 4 of 4 wheel hubs from the rig's pose.*Kart 3: 4 of 4 wheel hubs from the rig's pose.*Quick race: 4 karts, kart 0 on the touch wheel, the others computer drivers.*Ran 1710 frames.*time,kart,x,y,z,speed,airborne,boost,lap,lap_distance,position,wrong_way,reset,powerup,holder,used,rocket,tailwind,advance,hit,bubble,slipstream,battery_charge,battery_level,fuel,race_time\n[0-9.]+,0,[-0-9.]+,[-0-9.]+,[-0-9.]+,[0-9.]+,[01],[0-9]+,1,[0-9.]+,[1-4],[01],[0-4],[0-9]+,[0-3],[01],[0-2],[01],[0-5],[0-2],[01],[01],[0-9.]+,[0-3],(-|[0-9.]+),[0-9.]+\n[0-9.]+,1,-[0-9.]+,[-0-9.]+,[-0-9.]+,[1-9][0-9.]+,[01],[0-9]+,[01],[0-9.]+,[1-4],0,0,[0-9]+,[0-3],[01],[0-2],[01],[0-5],[0-2],[01],[01],[0-9.]+,[0-3],(-|[0-9.]+),[0-9.]+\n[0-9.]+,2,-[0-9.]+,[-0-9.]+,[-0-9.]+,[1-9][0-9.]+,[01],[0-9]+,[01],[0-9.]+,[1-4],0,0,[0-9]+,[0-3],[01],[0-2],[01],[0-5],[0-2],[01],[01],[0-9.]+,[0-3],(-|[0-9.]+),[0-9.]+\n[0-9.]+,3,-[0-9.]+,[-0-9.]+,[-0-9.]+,[1-9][0-9.]+,[01],[0-9]+,[01],[0-9.]+,[1-4],0,0,[0-9]+,[0-3],[01],[0-2],[01],[0-5],[0-2],[01],[01],[0-9.]+,[0-3],(-|[0-9.]+),[0-9.]+"
  TIMEOUT 180)
# kova --laps 1: the program's race runs on a route along the centre line; every kart (kart 0 under
# the UI automation) is a computer driver on the AI line. The player's finish ends the race (a
# computer kart may finish before it; one still racing then gets an estimated result): the
# standings are logged, the kart log gets the results and the program ends once the race flow is
# idle, well before its frame limit. The roster comes from the entrants system,
# kart 0 the lead player's, whose finished race (the first cup's first event) is recorded in its
# profile with the cup's stars. A lap takes about 50 s. The karts drive
# through the first straight's purchase gate, which sells them nothing for nothing (the sample game
# values enable no kind and name no prices). On the last
# straight the karts ride the spline jump: the log's event lines show them on its path (with their
# height over it) and landing. The race mode ("Race") runs the damage race system, so damage
# counts: walls and karts wear the karts down.
add_test(NAME KovaKarts.ALapRaceEndsWithTheStandingsAndTheResults
  COMMAND sh -c "mkdir -p \"$1\" && rm -f \"$1/karts.csv\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 100000 --laps 1 --kart-log \"$1/karts.csv\" 2>&1 && grep '^result' \"$1/karts.csv\" && grep -m1 ',on_path,' \"$1/karts.csv\" && grep -m1 ',landed,' \"$1/karts.csv\" && grep -m1 '^event,damage,' \"$1/karts.csv\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_karts_laps ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.ALapRaceEndsWithTheStandingsAndTheResults PROPERTIES
  PASS_REGULAR_EXPRESSION "Track spaces: a route of 100 volumes, 100[0-9].[0-9] m a lap.*Quick race: 4 karts, kart 0.*Quick race: mode \"Race\", 1 laps[^\n]*\n.*PurchaseGate 4: rejected entrant [0-3] \\(price 50\\).*kart [0-3] lap 1 done at [0-9.]+ s.*kart [0-3] finished in [0-9.]+ s, place 1.*Race result: cup 0 event 0, stars [0-3], cup stars [0-3].*Race result: local player 0, place [1-4], [0-9]+ s, cup event.*Quick race: over after [0-9.]+ s.*Standings of 4 karts:.*  1. kart [0-3]: lap 2, lap distance [0-9.]+ m.*  2. kart [0-3]: lap [12].*Quick race: the race flow is idle at [0-9.]+ s.*Ran [0-9]+ frames.*result,place,kart,laps,time,estimated,points\nresult,1,[0-3],1,[0-9.]+,0,[0-9]+\nresult,2,[0-3],[01],[0-9.]+,[01],[0-9]+\nresult,3,[0-3],[01],[0-9.]+,[01],[0-9]+\nresult,4,[0-3],[01],[0-9.]+,[01],[0-9]+\nevent,spline_jump,[0-9.]+,[0-3],on_path,-?[0-9.]+\nevent,spline_jump,[0-9.]+,[0-3],landed,-\nevent,damage,[0-9.]+,[0-3],0\\.[0-9]*[1-9]"
  FAIL_REGULAR_EXPRESSION "Ran 100000 frames"
  TIMEOUT 240)
# The test track's first straight has three star coins: the karts that drive through them take
# them, their entrants are awarded the game values' ten stars each, and each star comes back
# five seconds after it was taken.
add_test(NAME KovaKarts.StarCoinsAreCollectedAwardedAndRespawn
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 2500 --laps 1 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_star_coins ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.StarCoinsAreCollectedAwardedAndRespawn PROPERTIES
  PASS_REGULAR_EXPRESSION "StarPickup [0-9]+: collected by kart [0-9]+ on lap [0-9]+\n[^\n]*RaceCurrencies: slot [0-9]+ awarded 10 of currency 3, now [1-9][0-9]*\n.*StarPickup [0-9]+: respawns after 5\\.[0-9]+ s"
  TIMEOUT 240)
# The test track's pit on the back straight registers with the damage race system (a lane, a
# warning trigger, a warning point), the player's kart passing the trigger is warned of it, and
# computer drivers damaged by the bubbles (the player's kart's too, under the UI automation) take
# the pit lane on a lap before the last of three, pay and are repaired.
add_test(NAME KovaKarts.ThePlayersKartIsWarnedOfThePitAndDamagedDriversPit
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 9500 --karts 4 --laps 3 --bubbles 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_pit_warning ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.ThePlayersKartIsWarnedOfThePitAndDamagedDriversPit PROPERTIES
  PASS_REGULAR_EXPRESSION "WOSS: pool RepairPowerup capacity 2.*DamageSystem: 1 pit lanes, 1 warning triggers, 1 warning points.*Damage: kart 0 is warned of the pit \\(warning 1\\).*Damage: kart [0-3] asks for a pit repair.*Damage: kart [0-3] pays [0-9]+ stars for a pit repair.*Damage: kart [0-3] repair starts \\(pit\\).*Damage: kart [0-3] repaired \\(damage 0\\.00\\)"
  TIMEOUT 300)
# The program's race places the race mode's objects from the test track's placement file (its group
# found from the "Race" mode's "WOPS" file name and the track's base), each with its placement index,
# then the device tier's (the sample's "high" file for this machine's tier), whose indexes follow
# the race file's eight (two markers, a trophy spawn point that makes no object, three power-up
# buttons, a floating and a fuel pick-up).
add_test(NAME KovaKarts.TheRaceModesObjectsArePlacedFromTheTracksPlacementFile
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 700 --laps 1 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_wops_placed ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheRaceModesObjectsArePlacedFromTheTracksPlacementFile PROPERTIES
  PASS_REGULAR_EXPRESSION "WOPS: mode Race file \"race\", tier file \"high\", base \"Harbour\"\n[^\n]*WOPS: group wops_Harbour_race[^\n]*\n[^\n]*WOPS: group wops_Harbour_perf_high[^\n]*\n.*WOPS: placed 0 TrackScenery\n[^\n]*WOPS: placed 1 TrackScenery\n[^\n]*WOPS: placed 3 PowerupPickup\n[^\n]*WOPS: placed 4 PowerupPickup\n[^\n]*WOPS: placed 5 PowerupPickup\n[^\n]*WOPS: placed 6 FloatingPickup\n[^\n]*WOPS: placed 7 FuelPickup\n[^\n]*WOPS: placed 8 TrackScenery\n[^\n]*WOPS: placed 9 TrackScenery\n"
  FAIL_REGULAR_EXPRESSION "WOPS: no placement file|WOPS: placement ended early|WOPS: placed 2 "
  TIMEOUT 60)
# The program's race hands the test track's AI spline data to the AI world: once the track space is
# announced, the AI prepares its lines a few segments a frame and logs each line and the frame they
# are ready on (a frame that depends on how long loading takes, so any number).
add_test(NAME KovaKarts.TheAiLinesAreLoggedWhenReady
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ai_lines
    "wait:the AI lines are ready at frame" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --fps 0 --fixed-step --gl null --gfx null --console --karts 4 --kart-log ${CMAKE_CURRENT_BINARY_DIR}/kova_ai_lines/karts.csv)
set_tests_properties(KovaKarts.TheAiLinesAreLoggedWhenReady PROPERTIES
  PASS_REGULAR_EXPRESSION "TrackSpaceSystem: TRACKSPACEPOSTINITIALISE posted.*AIWorldSystem: line ai_line_0 kind 0 \\(main\\), length 100[0-9].[0-9]+, 100 segments, [1-9][0-9]* grid cells.*AIWorldSystem: the AI lines are ready at frame [1-9][0-9]*"
  TIMEOUT 120)
# kova --kart-log: the computer drivers start once the program's race's karts have their entrants
# (the flow's green light came before them), the player's kart never; the scripted drivers still
# give the karts' inputs.
add_test(NAME KovaKarts.TheComputerDriversStartWithTheirKarts
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ai_drivers
    "wait:AIManagerSystem: drivers start: 0" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --fps 0 --fixed-step --gl null --gfx null --console --karts 4 --kart-log ${CMAKE_CURRENT_BINARY_DIR}/kova_ai_drivers/karts.csv)
set_tests_properties(KovaKarts.TheComputerDriversStartWithTheirKarts PROPERTIES
  PASS_REGULAR_EXPRESSION "AIManagerSystem: RACE_FLOW_START starts the drivers.*AIManagerSystem: drivers start: 0 1 2 3\n"
  TIMEOUT 120)
# kova --fuel: the fuel race system switches on every grid kart's tank (the fuel and slipstream tuning from an
# overrides layer, tests/program/fuel_race_values.txt): each kart's last line shows its tank below
# full; the slipstream race system puts karts close behind others into their slipstream.
add_test(NAME KovaKarts.AFuelRaceBurnsEveryTankAndKartsRideSlipstreams
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/gvdb\" && \"$3\" \"$2/tests/program/fuel_race_values.txt\" \"$1/gvdb/overrides1.0.bin\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 1100 --fuel --kart-log \"$1/karts.csv\" 2>&1 && for k in 0 1 2 3; do awk -F, -v k=$k '$2 == k' \"$1/karts.csv\" | tail -1; done && awk -F, '$22 == 1' \"$1/karts.csv\" | head -1 | sed 's/^/slipstream: /'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_fuel ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_gamevalue_pack>)
set_tests_properties(KovaKarts.AFuelRaceBurnsEveryTankAndKartsRideSlipstreams PROPERTIES
  PASS_REGULAR_EXPRESSION "entries into layer \"ovrd\".*Race scenario: a fuel race.*Ran 1100 frames.*\n[0-9.]+,0,[^\n]*,0\\.[0-9]+,[0-9.]+\n[0-9.]+,1,[^\n]*,0\\.[0-9]+,[0-9.]+\n[0-9.]+,2,[^\n]*,0\\.[0-9]+,[0-9.]+\n[0-9.]+,3,[^\n]*,0\\.[0-9]+,[0-9.]+\nslipstream: [0-9.]+,[0-3],"
  TIMEOUT 90)
# The test track's pick-ups (placed by the race mode's placement file on the first straight): the
# karts driving through the power-up buttons collect them, each collection and respawn logged.
add_test(NAME KovaKarts.KartsCollectThePickupsAndTheyComeBack
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 1400 --karts 4 --kart-log \"$1/karts.csv\" 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_pickups ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.KartsCollectThePickupsAndTheyComeBack PROPERTIES
  PASS_REGULAR_EXPRESSION "WOPS: placed 3 PowerupPickup.*Pickups: kart [0-9]+ collects pick-up [3-5]\n.*Pickups: kart [0-9]+ holds [A-Za-z]+\n.*Pickups: pick-up [3-5] respawns"
  TIMEOUT 120)
# The sample pick-up model's "pickup_button" bone takes the press: the first kart to collect a
# power-up button drives its bone from where the model rests it (the pad's origin) down the bone's
# own up axis by the button's depression, 0.15 (on the fixed step; the run waits for the press).
add_test(NAME KovaKarts.ACollectedPickupPressesTheSampleModelsButtonBone
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" \"wait:button bone is pressed\" 'send:exit' -- --resources \"$2\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --console --karts 4 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_pickup_button ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.ACollectedPickupPressesTheSampleModelsButtonBone PROPERTIES
  PASS_REGULAR_EXPRESSION "Pickups: kart [0-9]+ collects pick-up [3-5]\n.*Pickups: pick-up [3-5]'s button bone is pressed from \\(0\\.00, 0\\.00, 0\\.00\\) to \\(0\\.00, -0\\.15, 0\\.00\\)"
  FAIL_REGULAR_EXPRESSION "runtime error"
  TIMEOUT 120)
# In a fuel race (on the fixed step) the fuel pick-up refills the kart that takes it: its fuel
# column rises (the tanks start at 80 of 100, so a kart that reaches the pick-up early still has
# room for the refill).
add_test(NAME KovaKarts.AFuelPickupRefillsTheKartThatTakesIt
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/gvdb\" && \"$3\" \"$2/tests/program/fuel_race_values.txt\" \"$1/gvdb/overrides1.0.bin\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 1400 --fuel --kart-log \"$1/karts.csv\" 2>&1 && awk -F, '$1 ~ /^[0-9]/ { if (last[$2] != \"\" && $25 + 0 > last[$2] + 0.05) print \"fuel rises: kart \" $2 \" from \" last[$2] \" to \" $25; last[$2] = $25 }' \"$1/karts.csv\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_fuel_pickup ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_gamevalue_pack>)
set_tests_properties(KovaKarts.AFuelPickupRefillsTheKartThatTakesIt PROPERTIES
  PASS_REGULAR_EXPRESSION "Pickups: kart ([0-9]+) collects pick-up 7 \\(fuel\\).*fuel rises: kart [0-9]+ from 0\\.[0-9]+ to [01]\\.[0-9]+"
  TIMEOUT 120)
# kova --fuel --karts 8 --laps 1 without any fuel tuning (every tank empty from the start, the
# refills onto a tank the data gives no speed for): a dry or untuned kart still crawls, so the race
# ends and the results hold a finish time for every one of the eight karts.
add_test(NAME KovaKarts.AnUntunedFuelRaceOfEightKartsEndsWithEveryKartPlaced
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 400000 --fuel --karts 8 --laps 1 --results \"$1/results.json\" --kart-log \"$1/karts.csv\" 2>&1 && printf 'placed: ' && grep -o '\"finish_time\":[0-9][0-9.]*' \"$1/results.json\" | wc -l"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_fuel_untuned ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.AnUntunedFuelRaceOfEightKartsEndsWithEveryKartPlaced PROPERTIES
  PASS_REGULAR_EXPRESSION "Race scenario: a fuel race.*KartFuelModule: a fuel multiplier of 0\\.000 would strand the kart; 0\\.30 used.*RaceManagerSystem: kart [0-7] finished in [0-9.]+ s, place 1\n.*placed: 8\n"
  TIMEOUT 300)
# kova --wet: kart 0's wet-weather power-up at the green light (through the power-up manager) wets
# its opponents' roads (kart 0 on wet tyres, its own road dry); after the power-up's 5 s life, 5 s
# on the race's clock and 8.5 s into the kart log (the lights take 3.5 s), the weather ends and
# every road and tyre is dry again (on the fixed step: a loaded machine gives the same frames).
add_test(NAME KovaKarts.AWetRaceWetsEveryRoadUntilTheWeatherEnds
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --gfx null --gl null --fixed-step --frames 1100 --wet --kart-log \"$1/karts.csv\" 2>&1 && grep '^event,wet,' \"$1/karts.csv\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_wet ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.AWetRaceWetsEveryRoadUntilTheWeatherEnds PROPERTIES
  PASS_REGULAR_EXPRESSION "Race scenario: wet weather from kart 0.*Powerups: wet weather from kart 0 for 5\\.00 s: 3 slowed.*Race scenario: the wet weather ends at 5\\.[0-9]+ s.*Ran 1100 frames.*event,wet,[0-9.]+,0,0,1\nevent,wet,[0-9.]+,1,1,0\nevent,wet,[0-9.]+,2,1,0\nevent,wet,[0-9.]+,3,1,0\nevent,wet,[0-9.]+,0,0,0\nevent,wet,[0-9.]+,1,0,0\nevent,wet,[0-9.]+,2,0,0\nevent,wet,[0-9.]+,3,0,0\n"
  TIMEOUT 90)
# kova --trap-bubble: the program's race pools four trap bubbles from the weapons' spawn settings and
# the "OilSlick" template; a second into the race kart 1 (a computer driver) uses the trap-bubble
# power-up: its bubble spawns behind it and comes to rest on the road, a kart following drives into
# it and the bubble ends (on the fixed step; the run waits on the log for the end, however late a busy
# machine starts the race). The world stop at the exit takes the
# pooled bubbles before the spawn pools go, which must not touch them.
add_test(NAME KovaKarts.AComputerDriversTrapBubbleSpawnsHitsAKartAndEnds
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:WOSS: despawn OilSlick owner 0 sequence 1' 'send:exit' -- --resources \"$2\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --console --trap-bubble 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_trap_bubble ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.AComputerDriversTrapBubbleSpawnsHitsAKartAndEnds PROPERTIES
  PASS_REGULAR_EXPRESSION "WOSS: pool OilSlick capacity 4.*Race scenario: a trap bubble from kart 1 at 1\\.0[0-9] s\n[^\n]*Powerups: kart 1 uses BubbleTrap.*Weapons: OilSlick spawned for kart 1 \\(owner 0 sequence 1\\).*Weapons: trap bubble of kart 1 fixed at \\([-0-9.]+, [-0-9.]+, [-0-9.]+\\)\n.*Weapons: trap bubble of kart 1 hits kart [023]\n.*Weapons: OilSlick of kart 1 ends after [0-9.]+ s\n[^\n]*WOSS: despawn OilSlick owner 0 sequence 1.*Ran [0-9]+ frames"
  FAIL_REGULAR_EXPRESSION "runtime error|no template|OilSlick asks for"
  TIMEOUT 90)
# kova --fire BubbleTrap with real drawing: a second after the green light kart 0 drops a trap bubble,
# which rides behind it and comes to rest between the kart and the chase camera (the run ends 2.5 s
# after the drop). The bubble's model glows
# by the bloom its weapon sets (the top tier's), and the screen's bloom step adds that glow over it
# and around it: its purple (191, 51, 230) shows brightened past anything the scene draws, at
# (255, 92, 255), in the frames after the drop and in none before. Few frames are dumped.
add_test(NAME KovaKarts.ATrapBubbleDroppedInViewGlowsInTheDumpedFrames
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$1\" \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:kart 0 fires BubbleTrap' 'frames:150' 'send:exit' -- --resources \"$2\" --gl egl --gfx gles --fps 0 --fixed-step --console --fire BubbleTrap --screen 320x240 --dump-frames \"$3\" --dump-every 40 --draw-dumped-only >\"$1/log.txt\" 2>&1; grep -m 1 'kart 0 fires BubbleTrap' \"$1/log.txt\"; for f in \"$3\"/*.png; do \"$4\" \"$f\" --as 1024x768 --near 255,92,255,30; done | awk '{ print; if (NR == 1 && $1 == 0) dark = 1; if ($1 >= 20000) glows = 1 } END { if (dark && glows) print \"BUBBLE_GLOWS\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_trap_bubble_frames ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/kova_trap_bubble_frames/out $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.ATrapBubbleDroppedInViewGlowsInTheDumpedFrames PROPERTIES
  PASS_REGULAR_EXPRESSION "Race scenario: kart 0 fires BubbleTrap at 1\\.0[0-9] s\n.*BUBBLE_GLOWS"
  TIMEOUT 120)
# kova --fire with real drawing, one case a weapon the sample data draws in a colour of its own
# (tests/program/kova_weapon_frames.sh holds the table): kart 0 fires it a second after the green
# light, in view of the chase camera; the homing and ricochet bubbles run ahead of the kart down
# the road, the energy bubble passes beside it close to the camera, the balloons stand between the
# kart and the camera, the Bounce's shockwave spreads its
# ring of light about the kart, the rain cloud forms over the kart it rains on and the safety car drives off
# from the kart down the road. No dumped frame shows the weapon's colour before the fire, four or
# more do after it. Small frames, few of them drawn.
foreach(kind RicochetProjectile HomingProjectile EnergyProjectile Balloon Bounce RainCloud SafetyCar)
  add_test(NAME KovaKarts.A${kind}FiredInViewShowsInTheDumpedFrames
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_weapon_frames.sh $<TARGET_FILE:kova>
      ${CMAKE_CURRENT_BINARY_DIR}/kova_weapon_frames_${kind} ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe> ${kind})
  set_tests_properties(KovaKarts.A${kind}FiredInViewShowsInTheDumpedFrames PROPERTIES
    PASS_REGULAR_EXPRESSION "Race scenario: kart 0 fires ${kind} at 1\\.0[0-9] s\n.*WEAPON_SHOWN"
    FAIL_REGULAR_EXPRESSION "runtime error|${kind} asks for"
    TIMEOUT 120)
endforeach()
# kova --fire Teleport: a second after the green light kart 0 uses a teleport, which the program's race
# gives no exit: the kart vanishes and comes back where it vanished, driven on at speed; the kart
# log never has it at the world's origin, off the track (on the fixed step).
add_test(NAME KovaKarts.ATeleportWithoutAnExitNeverShowsTheKartAtTheOrigin
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 1400 --fire Teleport --kart-log \"$1/karts.csv\" 2>&1 && awk -F, '$1 ~ /^[0-9]/ && $2 == 0 { n++; if ($3 * $3 + $5 * $5 < 100) near++ } END { printf \"kart 0: %d frames, %d near the origin\\n\", n, near; if (n > 600 && near == 0) print \"NEVER_AT_THE_ORIGIN\" }' \"$1/karts.csv\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_teleport ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.ATeleportWithoutAnExitNeverShowsTheKartAtTheOrigin PROPERTIES
  PASS_REGULAR_EXPRESSION "Race scenario: kart 0 fires Teleport at 1\\.0[0-9] s\n[^\n]*Powerups: kart 0 uses Teleport.*Kart 0: a teleport without an exit reappears where it vanished.*Kart 0: gesture \"teleported\" asked.*Ran 1400 frames.*NEVER_AT_THE_ORIGIN"
  TIMEOUT 120)
# kova --fire BottleRocket with real drawing: a second after the green light kart 0 rides a bottle
# rocket along the road, up the slope; its red body shows in front of the chase camera in every dump
# (every 5th frame) of the whole ride but a lone one (tests/program/kova_bottle_rocket_frames.sh).
add_test(NAME KovaKarts.ABottleRocketsRiderShowsInTheDumpedFrames
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_bottle_rocket_frames.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_bottle_rocket_frames ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.ABottleRocketsRiderShowsInTheDumpedFrames PROPERTIES
  PASS_REGULAR_EXPRESSION "Quick race: green light[^\n]*\n[^\n]*bottle rocket ride of kart 0 starts \\(3\\.00 s\\)\n[^\n]*bottle rocket ride of kart 0 ends.*RIDER_SHOWN"
  FAIL_REGULAR_EXPRESSION "runtime error|BottleRocket asks for"
  TIMEOUT 300)
# The program's race with real drawing from the start-line charge through the start boost to the next
# boost: the sky above kart 0 holds none of the dark red of particle quads thrown to far points
# (tests/program/kova_sky_above_kart.sh).
add_test(NAME KovaKarts.TheSkyAboveKartZeroStaysClearThroughTheStartAndABoost
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_sky_above_kart.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_sky_above_kart ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaKarts.TheSkyAboveKartZeroStaysClearThroughTheStartAndABoost PROPERTIES
  PASS_REGULAR_EXPRESSION "effect 'slide_charging' built[^\n]*\n.*green light.*effect 'boost_medium' built.*SKY_CLEAR"
  FAIL_REGULAR_EXPRESSION "runtime error"
  TIMEOUT 180)
# kova --bubbles: the program's race pools three ricochet, two homing and two energy bubbles and four
# shockwaves from the weapons' spawn settings and their templates; a second into the race kart 3
# (at the back of the grid) uses a homing bubble, which locks on a kart ahead and hits it; half a
# second later kart 2 fires a ricochet bubble into the kart ahead of it, then kart 1 an energy
# bubble; kart 0's Bounce pushes the karts beside it, and kart 1's second press pulses its bubble,
# a shockwave of its own (on the fixed step; the run waits on the log for that shockwave).
add_test(NAME KovaKarts.ComputerDriversHomingAndRicochetBubblesLockOnAndHit
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:WOSS: spawn Shockwave owner 0 sequence 5' 'send:exit' -- --resources \"$2\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --console --bubbles 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_projectiles ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.ComputerDriversHomingAndRicochetBubblesLockOnAndHit PROPERTIES
  PASS_REGULAR_EXPRESSION "WOSS: pool RicochetProjectile capacity 3.*WOSS: pool HomingProjectile capacity 2.*Race scenario: a homing bubble by kart 3 at 1\\.0[0-9] s\n.*Weapons: homing bubble of kart 3 leaves at [0-9.]+ u/s\n.*Weapons: homing bubble of kart 3 locks on kart [0-2]\n.*Weapons: homing bubble of kart 3 hits kart [0-2]\n.*Race scenario: a ricochet bubble by kart 2 at 1\\.5[0-9] s\n.*Weapons: ricochet bubble of kart 2 leaves at [0-9.]+ u/s.*Weapons: ricochet bubble of kart 2 hits kart [013] after [0-9]+ contacts over [0-9.]+\n.*Race scenario: an energy bubble by kart 1 at 2\\.0[0-9] s\n.*WOSS: spawn EnergyProjectile.*Race scenario: a Bounce by kart 0 at 2\\.5[0-9] s\n.*Weapons: shockwave of kart 0 hits kart [1-3]\n.*Race scenario: the energy bubble set off by kart 1 at 3\\.0[0-9] s\n.*Weapons: energy bubble of kart 1 pulses \\(1\\) at .*WOSS: spawn Shockwave owner 0 sequence 5.*Ran [0-9]+ frames"
  FAIL_REGULAR_EXPRESSION "runtime error|no template|Projectile asks for"
  TIMEOUT 90)
# kova --balloon-rocket: the program's race pools six balloons, two bottle rockets and a safety car
# from the weapons' spawn settings and their templates; a second into the race kart 1 leaves a
# cluster of three balloons behind it, which pop on a kart (its owner too, once its protection is
# over) or go with kart 3's safety car (put out 3 m ahead of kart 3, in the cluster, it ends the
# balloons it touches), before or after the rocket starts; half a second later kart 2
# rides a bottle rocket along the track and is let go when the ride ends; at two seconds kart 3's
# safety car escorts it, vanishes, reappears ahead of the leader and paces the field, slowing the
# kart behind it, its teleport and pace set off by its network's clip events (on the fixed step;
# the race starts once its loads are in, which a busy machine puts later: the run waits on the log).
add_test(NAME KovaKarts.ComputerDriversLeaveBalloonsAndRideABottleRocket
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:SafetyCar of kart 3: slows kart' 'send:exit' -- --resources \"$2\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --console --balloon-rocket 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_balloon_rocket ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.ComputerDriversLeaveBalloonsAndRideABottleRocket PROPERTIES
  PASS_REGULAR_EXPRESSION "WOSS: pool Balloon capacity 6.*WOSS: pool BottleRocket capacity 2.*Race scenario: balloons from kart 1 at 1\\.0[0-9] s.*Weapons: balloon cluster of kart 1: 3 of 3 balloons.*(Weapons: balloon of kart 1 hits kart [0-3].*SafetyCar of kart 3: out at [0-9.]+ s.*Weapons: bottle rocket ride of kart 2 starts \\(3\\.00 s\\)|SafetyCar of kart 3: out at [0-9.]+ s.*(Weapons: Balloon of kart 1 meets the SafetyCar of kart 3\n.*Weapons: bottle rocket ride of kart 2 starts \\(3\\.00 s\\)|Weapons: bottle rocket ride of kart 2 starts \\(3\\.00 s\\).*Weapons: balloon of kart 1 hits kart [0-3])).*SafetyCar of kart 3: Vanish at [0-9.]+ s.*Weapons: bottle rocket ride of kart 2 ends \\([0-9]+ karts hit\\).*event \"hide_helmet\" \\(user 173.*SafetyCar of kart 3: reappears ahead of kart [0-2] at.*event \"show_helmet\" \\(user 186.*SafetyCar of kart 3: Pace at [0-9.]+ s.*SafetyCar of kart 3: slows kart [0-2] to [0-9.]+ at.*Ran [0-9]+ frames"
  FAIL_REGULAR_EXPRESSION "runtime error|no template|Balloon asks for|BottleRocket asks for|SafetyCar asks for"
  TIMEOUT 90)
# kova --rain-cloud --modifiers: the program's race pools two rain clouds from the weapons' spawn
# settings and their template and carries Punch Drunk, Monsoon and Rush Hour (the monsoon from the
# green light); a second after it kart 3 (at the back of the grid) uses a rain cloud, which rises, picks the leader, falls
# onto it and rains until it lingers; the log names each state, the punch-drunk changes, the horn
# and, with the slipstream's zone opened by a game-value override, the karts entering and leaving
# slipstreams (on the fixed step; the run waits on the log for the cloud to linger).
add_test(NAME KovaKarts.ARainCloudRainsOnTheLeaderInARaceWithModifiers
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/gvdb\" && \"$3\" \"$2/tests/program/slipstream_values.txt\" \"$1/gvdb/overrides1.0.bin\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Weapons: rain cloud of kart 3 lingering' 'send:exit' -- --resources \"$2\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --console --rain-cloud --modifiers 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_rain_cloud ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_gamevalue_pack>)
set_tests_properties(KovaKarts.ARainCloudRainsOnTheLeaderInARaceWithModifiers PROPERTIES
  PASS_REGULAR_EXPRESSION "WOSS: pool RainCloud capacity 2.*Race modifiers: kart [0-9]+ punch drunk \\(was -1\\).*Race modifiers: the monsoon starts.*Race scenario: a rain cloud from kart 3 at 1\\.0[0-9] s.*Weapons: rain cloud of kart 3 choosing \\(victim -1\\).*Race modifiers: kart [0-9]+ sounds its horn.*Weapons: rain cloud of kart 3 falling \\(victim [0-2]\\).*Slipstream: kart [0-9]+ on.*Slipstream: kart [0-9]+ off.*Weapons: rain cloud of kart 3 raining \\(victim [0-2]\\).*Weapons: rain cloud of kart 3 lingering.*Ran [0-9]+ frames"
  FAIL_REGULAR_EXPRESSION "runtime error|no template|RainCloud asks for"
  TIMEOUT 90)
# Every grid kart, spawned as the race is set up, spawns its three bubble-shield models (animated
# models whose clips the sample world carries) beside its slipstream model.
add_test(NAME KovaKarts.EveryKartSpawnsItsThreeBubbleModels
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_bubbles
    "wait:Quick race: 4 karts, kart 0" "send:exit" -- --resources ${PROJECT_SOURCE_DIR} --log --fps 0 --fixed-step --karts 4 --console)
set_tests_properties(KovaKarts.EveryKartSpawnsItsThreeBubbleModels PROPERTIES
  PASS_REGULAR_EXPRESSION "Kart 0: 3 of 3 bubble models.*Kart 1: 3 of 3 bubble models.*Kart 2: 3 of 3 bubble models.*Kart 3: 3 of 3 bubble models.*Quick race: 4 karts, kart 0"
  FAIL_REGULAR_EXPRESSION "no bubble model| of 4 karts spawned"
  TIMEOUT 300)
# --mode launches the program's race in a race mode as the UI's launch would fill the race settings,
# and the race flow walks it in: with --log each state it enters, with its time.
add_test(NAME KovaKarts.TheSampleRaceIsLaunchedInItsModeAndTheRaceFlowEntersIt
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --gfx null --gl null --fixed-step --frames 1000 --mode Elimination --karts 2 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_mode ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheSampleRaceIsLaunchedInItsModeAndTheRaceFlowEntersIt PROPERTIES
  PASS_REGULAR_EXPRESSION "UiFlowManager: launch kind 0: track \"Harbour Loop\", mode \"Elimination\".*RaceFlowSystem: state 2 at [0-9.]+ s \\(from 0\\)\n.*Quick race: mode \"Elimination\", 0 laps, score limit 10000, 2 karts\n.*RaceFlowSystem: state 3 at [0-9.]+ s \\(from 2\\)\n.*Start lights: 4 left.*RaceFlowSystem: state 4 at [0-9.]+ s \\(from 3\\).*Ran 1000 frames"
  TIMEOUT 90)
# The program's race starts on the lights: the five lights go out half a second apart while the karts
# stand on the grid and the grid camera sweeps from beside kart 0 round to its place behind it;
# a second after the last light the race flow runs and the lights turn green (on the fixed step).
add_test(NAME KovaKarts.TheRaceStartsOnTheLightsWhileTheGridCameraSweeps
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_start_lights
    "wait:Quick race: green light" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --gl null --gfx null --sound null --fps 0 --fixed-step --console --laps 1)
set_tests_properties(KovaKarts.TheRaceStartsOnTheLightsWhileTheGridCameraSweeps PROPERTIES
  PASS_REGULAR_EXPRESSION "Quick race: 4 karts.*Start lights: 4 left, 2\\.50 s to go\n.*chase camera: kart 0 at [^\n]*\n.*Start lights: 3 left, 2\\.00 s to go\n.*Start lights: 2 left, 1\\.50 s to go\n.*Start lights: 1 left, 1\\.00 s to go\n.*Start lights: 0 left, 0\\.50 s to go\n.*chase camera: kart 0 at [^\n]*, 5\\.9 m away\n.*RaceFlowSystem: state 4 at [0-9.]+ s \\(from 3\\)\n.*Quick race: green light at [0-9.]+ s\n"
  FAIL_REGULAR_EXPRESSION "Start lights: 5 left"
  TIMEOUT 90)
# The test track's moving platforms come with its bundle: the clip slab's clip waits for the race
# as it loads (before or after the track's rack attaches its two markers at the game values' points
# 0 and 2), each mover starts with the race and logs its passes (the ping-pong slab then stops at
# its end), the clip starts with them, the spawner's graph has it set off a shockwave five seconds
# after the race's start (before or after the karts racing over the sliding slab, the clip slab and
# the rail slab touch them).
add_test(NAME KovaKarts.TheTracksMoversRunAndTheKartsTouchThem
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_movers
    "wait:Mover MoverRail_1: kart" "wait:WeaponSpawner ShockwaveSpawner_1: fires" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --gl null --gfx null --sound null --fps 0 --fixed-step --console --laps 1)
set_tests_properties(KovaKarts.TheTracksMoversRunAndTheKartsTouchThem PROPERTIES
  PASS_REGULAR_EXPRESSION "AttachmentHelperSystem: 1 attachment definitions\n.*(MoverAnimation MoverClip_1: clip waits for the race \\(4\\.00 s, looping\\)\n.*AttachmentHelper rack: attached at point 0 \\(low\\)\n[^\n]*AttachmentHelper rack: attached at point 2 \\(high\\)\n|AttachmentHelper rack: attached at point 0 \\(low\\)\n[^\n]*AttachmentHelper rack: attached at point 2 \\(high\\)\n.*MoverAnimation MoverClip_1: clip waits for the race \\(4\\.00 s, looping\\)\n).*Mover MoverSlab_1: starts at [0-9.]+\n.*Mover MoverTurntable_1: starts at.*MoverAnimation MoverClip_1: clip starts at 0\\.0[0-9] \\(0\\.00 in\\)\n.*Mover MoverSlab_1: pass 1 ends at 4\\.[0-9]+\n[^\n]*Mover MoverSlab_1: stops at its end, to run back when started again\n.*RaceFlowSystem: state 4 at [0-9.]+ s \\(from 3\\)\n(.*WeaponSpawner ShockwaveSpawner_1: fires a Shockwave\n.*WOSS: spawn Shockwave.*Mover MoverSlab_1: kart [0-3] touches it\n.*Mover MoverClip_1: kart [0-3] touches it\n.*Mover MoverRail_1: kart [0-3] touches it\n|.*Mover MoverSlab_1: kart [0-3] touches it\n.*Mover MoverClip_1: kart [0-3] touches it\n.*Mover MoverRail_1: kart [0-3] touches it\n.*WeaponSpawner ShockwaveSpawner_1: fires a Shockwave\n.*WOSS: spawn Shockwave)"
  FAIL_REGULAR_EXPRESSION "waits for node|no spline asset"
  TIMEOUT 90)
# The sample data names every race mode the code knows: a "Gates" event races for the data's
# points limit and drops the laps asked for; the mode's placement file puts the test track's points
# gates across the road, the first 150 m from the grid, where both karts score (without drawing, on
# the fixed step); the run's end prints the mode's scores.
add_test(NAME KovaKarts.TheSampleDataLaunchesAGatesEventForItsPoints
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 1400 --laps 2 --mode Gates --karts 2 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_gates ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheSampleDataLaunchesAGatesEventForItsPoints PROPERTIES
  PASS_REGULAR_EXPRESSION "WOPS: mode Gates file \"gates\".*WOPS: placed 8 PointsGate\n.*WOPS: placed 19 PointsGate\n.*Quick race: mode \"Gates\", 0 laps, score limit 100, 2 karts\n.*Gates: kart [01] scores 1 at gate 8 \\(x1\\).*Quick race: scores of 2 karts in \"Gates\":\n[^\n]*  kart 0: [1-9][0-9]* points\n[^\n]*  kart 1: [0-9]+ points\n.*Ran 1400 frames"
  TIMEOUT 90)
# An unknown race mode is refused before the engine starts.
add_test(NAME KovaKarts.AnUnknownModeIsRefused
  COMMAND sh -c "\"$0\" --mode Sprint; echo \"exit code $?\"" $<TARGET_FILE:kova>)
set_tests_properties(KovaKarts.AnUnknownModeIsRefused PROPERTIES
  PASS_REGULAR_EXPRESSION "^kova: option '--mode \"Sprint\"' refused: not a race mode \\(Race, [^\n]+\\) \\(code 22: [^\n]+\\)\nexit code 22\n$"
  TIMEOUT 20)
# --laps without a whole number of laps from 1 to 99 is refused before the engine starts.
foreach(laps_case "missing;" "word;many" "zero;0" "partial;2x" "negative;-1")
  list(GET laps_case 0 laps_name)
  list(LENGTH laps_case laps_parts)
  if(laps_parts GREATER 1)
    list(GET laps_case 1 laps_value)
  else()
    set(laps_value "")
  endif()
  add_test(NAME KovaKarts.LapsRefused_${laps_name}
    COMMAND sh -c "\"$0\" --laps $1; echo \"exit code $?\"" $<TARGET_FILE:kova> "${laps_value}")
  set_tests_properties(KovaKarts.LapsRefused_${laps_name} PROPERTIES
    PASS_REGULAR_EXPRESSION "^kova: option '--laps(' needs a value <1-99>| \"[^\"]*\"' refused: not a whole number from 1 to 99) \\(code 22: [^\n]+\\)\nexit code 22\n$"
    TIMEOUT 20)
endforeach()
# Outputs that cannot be written are refused before anything starts: one line naming the option,
# the reason and the code, which is the exit status.
foreach(output_case "KartLogFolder;--kart-log;.;21;Is a directory"
                    "KartLogMissingFolder;--kart-log;no/such/folder/karts.csv;2;No such file or directory"
                    "KartLogFull;--kart-log;/dev/full;28;No space left on device"
                    "SoundLogFolder;--sound-log;.;21;Is a directory"
                    "SoundLogFull;--sound-log;/dev/full;28;No space left on device"
                    "DumpFramesFile;--dump-frames;/dev/null;17;not a folder"
                    "DumpFramesFull;--dump-frames;/dev/full;17;not a folder")
  list(GET output_case 0 output_name)
  list(GET output_case 1 output_option)
  list(GET output_case 2 output_path)
  list(GET output_case 3 output_code)
  list(GET output_case 4 output_reason)
  add_test(NAME kova.OutputRefused_${output_name}
    COMMAND sh -c "\"$0\" $1 \"$2\" --frames 3; echo \"exit code $?\"" $<TARGET_FILE:kova> ${output_option} ${output_path})
  set_tests_properties(kova.OutputRefused_${output_name} PROPERTIES
    PASS_REGULAR_EXPRESSION "^kova: option '${output_option} \"${output_path}\"' refused: (cannot write it: )?${output_reason} \\(code ${output_code}: [^\n]+\\)\nexit code ${output_code}\n$")
endforeach()
# The 33rd --event is refused with the limit as the reason.
add_test(NAME kova.TheThirtyThirdEventIsRefusedWithTheLimit
  COMMAND sh -c "set --; for n in $(seq 33); do set -- \"$@\" --event resign; done; \"$0\" \"$@\" --frames 1; echo \"exit code $?\"" $<TARGET_FILE:kova>)
set_tests_properties(kova.TheThirtyThirdEventIsRefusedWithTheLimit PROPERTIES
  PASS_REGULAR_EXPRESSION "^kova: option '--event \"resign\"' refused: at most 32 --event options \\(code 28: [^\n]+\\)\nexit code 28\n$")
# --fps below one frame a second (other than 0) is refused: --frames would never end.
foreach(fps_value 1e-9 0.5 -1 1001 nan)
  add_test(NAME kova.FpsRefused_${fps_value} COMMAND sh -c "\"$0\" --fps $1 --frames 3; echo \"exit code $?\"" $<TARGET_FILE:kova> ${fps_value})
  set_tests_properties(kova.FpsRefused_${fps_value} PROPERTIES
    PASS_REGULAR_EXPRESSION "^kova: option '--fps \"${fps_value}\"' refused: not 0 or a rate from 1 to 1000 \\(code 22: [^\n]+\\)\nexit code 22\n$")
endforeach()
# --karts without a whole number of karts from 1 to 12 (the grid's places) is refused the same way.
foreach(karts_value "0" "13" "4x" "-2")
  add_test(NAME KovaKarts.KartsRefused_${karts_value}
    COMMAND sh -c "\"$0\" --karts $1; echo \"exit code $?\"" $<TARGET_FILE:kova> "${karts_value}")
  set_tests_properties(KovaKarts.KartsRefused_${karts_value} PROPERTIES
    PASS_REGULAR_EXPRESSION "^kova: option '--karts \"[^\"]*\"' refused: not a whole number from 1 to 12 \\(code 22: [^\n]+\\)\nexit code 22\n$"
    TIMEOUT 20)
endforeach()
# --difficulty and --seed refuse what they cannot take the same way, and --results an output it
# cannot write.
foreach(game_case "Difficulty;--difficulty;extreme;not easy, medium or hard;22"
                  "DifficultyCase;--difficulty;Hard;not easy, medium or hard;22"
                  "SeedWord;--seed;any;not a whole number from 0 to 4294967295;22"
                  "SeedNegative;--seed;-1;not a whole number from 0 to 4294967295;22"
                  "SeedTooLarge;--seed;4294967296;not a whole number from 0 to 4294967295;22"
                  "ResultsFolder;--results;.;cannot write it: Is a directory;21"
                  "ResultsInProc;--results;/proc/version;cannot write it: the results are made beside it first, and its folder /proc takes no new file;2"
                  "ResultsMissingFolder;--results;no/such/folder/R.json;cannot write it: the folder no/such/folder does not exist;2"
                  "LanNoInterface;--lan;nosuchif0;this machine has no such network interface with an IPv4 address;2"
                  "EventFrameNotANumber;--event;x:resign;Event line refused: the frame before ':' is not a whole number;22")
  list(GET game_case 0 game_name)
  list(GET game_case 1 game_option)
  list(GET game_case 2 game_value)
  list(GET game_case 3 game_reason)
  list(GET game_case 4 game_code)
  add_test(NAME kova.GameOptionRefused_${game_name}
    COMMAND sh -c "\"$0\" $1 \"$2\" --frames 3; echo \"exit code $?\"" $<TARGET_FILE:kova> ${game_option} ${game_value})
  set_tests_properties(kova.GameOptionRefused_${game_name} PROPERTIES
    PASS_REGULAR_EXPRESSION "^kova: option '${game_option} \"${game_value}\"' refused: ${game_reason} \\(code ${game_code}: [^\n]+\\)\nexit code ${game_code}\n$"
    TIMEOUT 20)
endforeach()
# Two outputs in one file would write over each other: the second is refused before anything is
# written, however the path is spelt, and the file keeps what it held.
add_test(NAME kova.TwoOutputsInOneFileAreRefused
  COMMAND sh -c "cd \"$1\" && printf 'kept\\n' > R.json && \"$0\" --results R.json --kart-log ./R.json --frames 3; echo \"exit code $?\"; cat R.json"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(kova.TwoOutputsInOneFileAreRefused PROPERTIES
  PASS_REGULAR_EXPRESSION "^kova: option '--kart-log \"./R.json\"' refused: the same file as --results \\(code 48: [^\n]+\\)\nexit code 48\nkept\n$"
  TIMEOUT 20)
# The same spelling twice, of a file that exists, is one file too.
add_test(NAME kova.TwoOutputsSpeltAlikeAreRefused
  COMMAND sh -c "cd \"$1\" && printf 'kept\\n' > S.json && \"$0\" --results S.json --kart-log S.json --frames 3; echo \"exit code $?\"; cat S.json"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(kova.TwoOutputsSpeltAlikeAreRefused PROPERTIES
  PASS_REGULAR_EXPRESSION "^kova: option '--kart-log \"S.json\"' refused: the same file as --results \\(code 48: [^\n]+\\)\nexit code 48\nkept\n$"
  TIMEOUT 20)
# The documents folder is made when it is named, so the results may be written inside it.
add_test(NAME kova.ResultsMayLieInADocumentsFolderStillToBeMade
  COMMAND sh -c "rm -rf \"$1\" && \"$0\" --documents \"$1/new\" --results \"$1/new/R.json\" --gl null --gfx null --frames 3; echo \"exit code $?\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_made)
set_tests_properties(kova.ResultsMayLieInADocumentsFolderStillToBeMade PROPERTIES
  PASS_REGULAR_EXPRESSION "exit code 0\n$" FAIL_REGULAR_EXPRESSION "refused" TIMEOUT 60)
# The milestone race is deterministic: 8 karts, 3 laps, every kart a computer driver firing its
# power-ups, one seed, on the fixed step with one worker and with four (each set by the
# configuration's worker map) write byte-identical results, all eight karts in them (the player's
# finish ends the race: the karts still racing then have estimated times).
add_test(NAME kova.OneSeedWritesTheSameResultsOnOneAndFourWorkers
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_same_results.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_same_results ${PROJECT_SOURCE_DIR} 11)
set_tests_properties(kova.OneSeedWritesTheSameResultsOnOneAndFourWorkers PROPERTIES
  PASS_REGULAR_EXPRESSION "one exit 0\n.*Powerups: kart [0-9]+ uses.*one [^\n]*\"position\":8,[^\n]*\"estimated\":(true|false),.*four exit 0\n.*one and four workers: SAME_RESULTS"
  FAIL_REGULAR_EXPRESSION "worker map has faults|refused|differ"
  TIMEOUT 600)
# The milestone race's --log stays a log a person reads: the race's lines (green light to the
# player's finish) and those after it held under a bound (tests/program/kova_log_length.sh); the
# chase camera's places, a looping clip's text keys past the first ones, a missing picture's
# retries, the field's laps and places beside kart 0's, a mover's or a gate's repeats with the same
# kart, a spawner's later shots, a counter's later steps and kart 0's repeated requests are
# --log-frames lines, as are the UI pools given no blocks at shutdown.
add_test(NAME kova.AThreeLapRacesLogStaysShort
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_log_length.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_log_length ${PROJECT_SOURCE_DIR} 480 480)
set_tests_properties(kova.AThreeLapRacesLogStaysShort PROPERTIES PASS_REGULAR_EXPRESSION "LOG_LENGTH_HELD" TIMEOUT 600)
# Every race mode --mode takes (the list --help gives) races one lap on the fixed step with null
# devices, in fields of 1, 4, 8 and 12 karts: each ends by its own rule and writes its own kind of
# results, or refuses a field too small for it (tests/program/kova_race_modes.sh).
foreach(karts 1 4 8 12)
  add_test(NAME kova.EveryRaceModeEndsWithItsOwnResults.${karts}Karts
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_race_modes.sh $<TARGET_FILE:kova>
      ${CMAKE_CURRENT_BINARY_DIR}/kova_race_modes_${karts} ${PROJECT_SOURCE_DIR} ${karts})
  set_tests_properties(kova.EveryRaceModeEndsWithItsOwnResults.${karts}Karts PROPERTIES
    PASS_REGULAR_EXPRESSION "ALL_MODES_END_WITH_THEIR_RESULTS"
    FAIL_REGULAR_EXPRESSION "FAIL"
    TIMEOUT 2700)
endforeach()
# A twelve-kart classic elimination, raced to its victory points, ranks the karts by their points
# and, on equal points, by when they went out, the last out first (tests/program/kova_classic_elimination.sh).
add_test(NAME kova.ClassicEliminationRanksAnyFieldByWhenTheKartsWentOut
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_classic_elimination.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_classic_elimination ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.ClassicEliminationRanksAnyFieldByWhenTheKartsWentOut PROPERTIES
  PASS_REGULAR_EXPRESSION "CLASSIC_ELIMINATION_RANKS_THE_LAST_OUT_FIRST"
  FAIL_REGULAR_EXPRESSION "FAIL"
  TIMEOUT 1500)
# A two-lap time trial's best lap, its ranking, counts its last lap too (tests/program/kova_time_trial_laps.sh).
add_test(NAME kova.TheTimeTrialsBestLapCountsItsLastLap
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_time_trial_laps.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_time_trial_laps ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.TheTimeTrialsBestLapCountsItsLastLap PROPERTIES
  PASS_REGULAR_EXPRESSION "TIME_TRIAL_BEST_LAP_IS_ITS_FASTEST"
  FAIL_REGULAR_EXPRESSION "FAIL"
  TIMEOUT 300)
# --results replaces its file only with whole results: a race stopped by SIGTERM or SIGKILL keeps
# the last ones, a race that ends replaces them (tests/program/kova_results_kept.sh).
add_test(NAME kova.AStoppedRaceKeepsTheLastResults
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_results_kept.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_results_kept ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.AStoppedRaceKeepsTheLastResults PROPERTIES
  PASS_REGULAR_EXPRESSION "SIGTERM: THE_LAST_RESULTS_KEPT\n.*SIGKILL: THE_LAST_RESULTS_KEPT\n.*A_WHOLE_RACE_REPLACES_THEM"
  FAIL_REGULAR_EXPRESSION "left beside"
  TIMEOUT 300)
# A lone host of a LAN session on the loopback interface races the milestone race's field to the
# same results as offline: the field as the host's set-up forms it, the stars run by the host. Its
# results end on the multiplayer list (the lead player placed first of the players) and the wait.
# No computer driver of either field carries the player's driver or races twice before the others.
add_test(NAME kova.ALoneLanHostWritesTheSameResultsAsOffline
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_lan_results.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_lan_results ${PROJECT_SOURCE_DIR} 11 2)
set_tests_properties(kova.ALoneLanHostWritesTheSameResultsAsOffline PROPERTIES
  PASS_REGULAR_EXPRESSION "offline exit 0\n[^\n]*Quick race: 8 karts, kart 0[^\n]*\n.*offline [^\n]*\"position\":8,.*lan exit 0\n[^\n]*hosts the session \\(1 peers\\)\n[^\n]*Quick race: 8 karts, kart 0[^\n]*\n.*offline and lone LAN host: SAME_RESULTS\n.*lan [^\n]*on op_results_list_multiplayer\nlan [^\n]*final places [-0-9 ]*0[-0-9 ]*\n.*lan [^\n]*on op_results_waiting.*\nlan drivers: player Zoe, computers [A-Za-z ]+\ncomputer drivers: APART_FROM_THE_PLAYERS"
  FAIL_REGULAR_EXPRESSION "refused|differ"
  TIMEOUT 600)
# A save damaged between runs is kept aside under its own name, the player is told on standard
# error, the backup of the save before it is loaded, and saving goes on into a new file.
add_test(NAME kova.ADamagedSaveIsKeptAndTheBackupLoaded
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_damaged_save.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_damaged_save ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.ADamagedSaveIsKeptAndTheBackupLoaded PROPERTIES
  PASS_REGULAR_EXPRESSION "run 1 exit 0\nrun 2 exit 0\nrun 3 exit 0\n.*damaged save: KEPT_ASIDE_AND_BACKUP_LOADED"
  FAIL_REGULAR_EXPRESSION "ERROR: AddressSanitizer|runtime error"
  TIMEOUT 180)
add_test(NAME kova.ProgressThatCannotBeKeptIsSaid
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_unkept_progress.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_unkept_progress ${PROJECT_SOURCE_DIR})
set_tests_properties(kova.ProgressThatCannotBeKeptIsSaid PROPERTIES
  PASS_REGULAR_EXPRESSION "run 1 exit 0\nrun 2 exit 0\nrun 3 exit 0\n(Not saved: the save has not finished loading|Saving \\.\\.\\.)\nrun 4 exit 0\nprofile kept: PROFILE_KEPT\nrun 5 exit 5\nkova: the game could not be saved to \"[^\n]*/SaveGame.dat\" \\(code 5: [^\n]*\\); progress made in this run is not kept\nrun 6 exit 43\nkova: the save \"[^\n]*/SaveGame.dat\" was written by a newer version of the game \\(save version 255, this one reads 10\\); it is kept as it is, and this run will not save\nnewer save: KEPT"
  FAIL_REGULAR_EXPRESSION "ERROR: AddressSanitizer|runtime error"
  TIMEOUT 240)
# Three kova processes on the loopback interface, each quick-started into a LAN session of three:
# one host is elected, the lobby readies, the race set-up agrees and all three log the same launch.
add_test(NAME kova.ThreeLanPeersAgreeOnTheRaceSetup
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_lan_setup.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_lan_setup ${PROJECT_SOURCE_DIR} 47300)
set_tests_properties(kova.ThreeLanPeersAgreeOnTheRaceSetup PROPERTIES
  PASS_REGULAR_EXPRESSION "a exit 0\n.*b exit 0\n.*c exit 0\n.*hosts: 1\n.*three peers: SAME_LAUNCH"
  FAIL_REGULAR_EXPRESSION "differ|ERROR: AddressSanitizer|runtime error"
  TIMEOUT 180)
# Three kova processes race the program's race over one LAN session on the loopback interface: each
# simulates its own kart (the host the computer driver's too) and follows the others through their
# states; every followed kart moves beside where its peer has it, with few snaps, and the frames move.
# Read by OCR, no peer's frame shows the main menu (the session gathers on the lobby page).
add_test(NAME kova.ThreeLanPeersRaceAndFollowEachOthersKarts
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_lan_race.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_lan_race ${PROJECT_SOURCE_DIR} 47320 16 $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(kova.ThreeLanPeersRaceAndFollowEachOthersKarts PROPERTIES
  PASS_REGULAR_EXPRESSION "a exit 0\n.*b exit 0\n.*c exit 0\n.*three peers: EACH_FOLLOWS_THE_OTHERS\nthree peers' frames: NO_MAIN_MENU"
  FAIL_REGULAR_EXPRESSION "ERROR: AddressSanitizer|runtime error|MENU_TEXT|no tesseract"
  TIMEOUT 300)
# Three kova processes race one lap over one LAN session on the loopback interface, and the host
# is stopped by a signal mid-race: the other two race on with one race clock, write the same
# results, the host's kart marked as left, the new host drives the host's computer kart on without
# it standing still, and the host's previous results file stays whole.
add_test(NAME kova.TheOthersRaceOnWhenTheLanHostLeaves
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_lan_host_leaves.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_lan_host_leaves ${PROJECT_SOURCE_DIR} 47340)
set_tests_properties(kova.TheOthersRaceOnWhenTheLanHostLeaves PROPERTIES
  PASS_REGULAR_EXPRESSION "host [abc] stopped\n[abc] exit 0\n[abc] exit 0\n.*[abc]: kart [0-9]+, taken over, stood still 0\\.[0-9] s at most\n.*host leaves: THE_OTHERS_RACE_ON_AND_AGREE"
  FAIL_REGULAR_EXPRESSION "ERROR: AddressSanitizer|runtime error"
  TIMEOUT 300)
# What the LAN loss case preloads into kova to lose datagrams: plain C, outside the sanitizers,
# since it is loaded before the sanitized program's runtime.
add_library(kt_lossy_udp MODULE program/lossy_udp.c)
target_compile_options(kt_lossy_udp PRIVATE -fno-sanitize=all)
# the programs' -no-pie means nothing to a library
target_link_options(kt_lossy_udp PRIVATE -fno-sanitize=all $<$<C_COMPILER_ID:Clang>:-Wno-unused-command-line-argument>)
target_link_libraries(kt_lossy_udp PRIVATE ${CMAKE_DL_LIBS})
# Three kova processes race one lap over a LAN session on the loopback interface while each loses
# 40% of the datagrams it sends, and a guest is killed mid-race: the two left write the same
# results with the guest's kart marked as left, each logging the departure once. One run here;
# tests/program/kova_lan_loss.sh runs as many as asked by hand.
add_test(NAME kova.UnderHeavyLossThePeersLeftAgreeWhenAGuestIsKilled
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_lan_loss.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_lan_loss ${PROJECT_SOURCE_DIR} 47360 $<TARGET_FILE:kt_lossy_udp> 1 guest 0.4 KILL)
set_tests_properties(kova.UnderHeavyLossThePeersLeftAgreeWhenAGuestIsKilled PROPERTIES
  PASS_REGULAR_EXPRESSION "run 1: [abc] exit 0\nrun 1: [abc] exit 0\n.*run 1: THE_PEERS_LEFT_AGREE\n0 of 1 runs failed"
  FAIL_REGULAR_EXPRESSION "ERROR: AddressSanitizer|runtime error"
  TIMEOUT 400)
# kova --karts 12 on the fixed step: all twelve grid karts (and only they) race and drive off the grid.
add_test(NAME KovaKarts.TwelveKartGrid
  COMMAND sh -c "sh \"$2/tests/program/fixed_step_resources.sh\" \"$1/res\" \"$2\" && rm -rf \"$1/docs\" && mkdir -p \"$1/docs\" && rm -f \"$1/karts.csv\" && \"$0\" --resources \"$1/res\" --documents \"$1/docs\" --log --fps 0 --gfx null --gl null --frames 900 --karts 12 --kart-log \"$1/karts.csv\" 2>&1 | grep -E 'Quick race: [0-9]+ karts|Allocation error' ; awk -F, '$2 ~ /^[0-9]+$/ { n[$2] = 1; if ($6 > 5) moving[$2] = 1 } END { printf \"%d karts logged, %d moving\\n\", length(n), length(moving) }' \"$1/karts.csv\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_twelve_karts ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TwelveKartGrid PROPERTIES
  PASS_REGULAR_EXPRESSION "Quick race: 12 karts, kart 0 driven by the AI \\(UI automation\\), the others computer drivers.*\n12 karts logged, 12 moving\n$"
  FAIL_REGULAR_EXPRESSION "Allocation error"
  TIMEOUT 300)
# kova --sound-log: the program's race writes every kart sound call and every posted event, one JSON line a frame; at the
# green light the view's kart starts its engine loop on slot 0, the others on the positional slot 5.
# One line a frame from the frame the command line launches the race: the last line's frame is the count of
# lines less one. The run waits on the log for the green light (when the race starts depends on
# how fast the machine loads it), then runs 30 frames more. The karts' sound objects are named after
# their entrants' ids, the roster's slots.
add_test(NAME KovaKarts.TheSoundLogHasEveryKartSoundCallAFrame
  COMMAND sh -c "rm -rf \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:30' -- --resources \"$2\" --log --fps 0 --gfx null --gl null --fixed-step --console --sound-log \"$1/sounds.json\" >/dev/null 2>&1; n=$(wc -l < \"$1/sounds.json\"); last=$(tail -1 \"$1/sounds.json\" | sed 's/^{\"frame\":\\([0-9]*\\),.*/\\1/'); echo \"$n lines, the last frame $last\"; [ \"$n\" -gt 30 ] && [ \"$last\" -eq $((n - 1)) ] && echo ONE_LINE_A_FRAME; head -1 \"$1/sounds.json\" && grep -m1 '141,142,141,142' \"$1/sounds.json\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_karts_sounds ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheSoundLogHasEveryKartSoundCallAFrame PROPERTIES
  PASS_REGULAR_EXPRESSION "ONE_LINE_A_FRAME\n\\{\"frame\":0,\"time\":[0-9.]+,\"lost\":0,\"calls\":\\[.*\n\\{\"frame\":[1-9][0-9]*,[^\n]*\"object\":\"Kart_0_primary\",\"entrant\":0,\"events\":\\[141,142,141,142\\].*\"entrant\":1,\"events\":\\[159,160,159,160\\]"
  TIMEOUT 120)
# The game's audio system loads the race's banks (the race's collections, its track's and race
# mode's, the computer drivers' voices) and the sound log lists the events posted on the karts'
# sound objects by their engine ids (the voices' banks load some 30 frames in on an idle machine,
# after the front end's font and the race; loading is budgeted by wall time, so a busy machine
# spreads it over many more frames: the run waits on the log for the green light). The sound kit
# logs a bank loaded from its own thread, so its line may come before the game's line asking for it.
add_test(NAME KovaKarts.TheRaceLoadsItsBanksAndTheSoundLogListsPostedEvents
  COMMAND sh -c "rm -rf \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:60' -- --resources \"$2\" --gl null --gfx null --log --fps 0 --console --sound-log \"$1/sounds.json\" 2>&1 && grep -c '\"posted\":\\[{\"frame\":[0-9]*,\"object\":\"Kart_0_primary\",\"id\":[1-9]' \"$1/sounds.json\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_karts_banks ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheRaceLoadsItsBanksAndTheSoundLogListsPostedEvents PROPERTIES
  PASS_REGULAR_EXPRESSION "Audio: loading bank Core.*Audio: loading bank Track_kart_test.*(Audio: loading bank Vo_ai_[A-Za-z]+.*bank Vo_ai_[A-Za-z]+ loaded|bank Vo_ai_[A-Za-z]+ loaded.*Audio: loading bank Vo_ai_[A-Za-z]+).*Ran [0-9]+ frames.*\n[1-9][0-9]*\n"
  FAIL_REGULAR_EXPRESSION "did not unload in time"
  TIMEOUT 150)
# The race's music, flow cues, crowds and voices in the log: entering and starting the race switch
# the music to the track's overview and first laps; the local driver's kart events speak (the
# sample drivers' voices); the voice log in the documents folder holds the race's block and a
# record per line ("\r\n%3u: %10u %10u" in 32-byte blocks, shown here without NULs and CRs).
add_test(NAME KovaKarts.TheRaceLogsItsMusicCuesAndVoicesAndKeepsTheVoiceLog
  COMMAND sh -c "mkdir -p \"$1\" && rm -f \"$1/vocalisation_log.txt\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --gfx null --gl null --fixed-step --frames 1200 --sound-log \"$1/sounds.json\" 2>&1 && tr -d '\\000\\r' < \"$1/vocalisation_log.txt\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents_karts_voices ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaKarts.TheRaceLogsItsMusicCuesAndVoicesAndKeepsTheVoiceLog PROPERTIES
  PASS_REGULAR_EXPRESSION "Crowds: 2 crowds, country France.*Flow sound: race enter \\(cue [0-9]+, sound 7\\).*Music: state 2 \\(play [1-9].*Crowds: \"Countdown\" on 2 crowds.*Flow sound: race start.*Music: state 3 \\(play [1-9].*Crowds: \"StartRace\" on 2 crowds.*Voice: driver 0 category 11 \\(event 202\\).*Ran 1200 frames.*\n-------- New Event --------\n +[0-9]+: +[1-9][0-9]* +[1-9][0-9]*"
  TIMEOUT 180)
add_test(NAME KovaKarts.ASoundLogWithoutAFileIsRefused
  COMMAND sh -c "\"$0\" --sound-log; echo \"exit code $?\""
    $<TARGET_FILE:kova>)
set_tests_properties(KovaKarts.ASoundLogWithoutAFileIsRefused PROPERTIES
  PASS_REGULAR_EXPRESSION "option '--sound-log' needs a value FILE \\(code [0-9]+.*exit code [1-9]"
  TIMEOUT 20)
add_test(NAME KovaKarts.AKartLogWithoutAFileIsRefused
  COMMAND sh -c "\"$0\" --kart-log; echo \"exit code $?\""
    $<TARGET_FILE:kova>)
set_tests_properties(KovaKarts.AKartLogWithoutAFileIsRefused PROPERTIES
  PASS_REGULAR_EXPRESSION "option '--kart-log' needs a value FILE \\(code [0-9]+.*exit code [1-9]"
  TIMEOUT 20)
# kova --log with the karts' test track: every surface block as its material loads, then the
# four karts the race spawns on the grid with their index, entrant, class row and blend.
add_test(NAME KovaGame.LogListsTheSurfaceBlocksAndTheKarts
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_karts_documents
    "wait:Quick race: 4 karts, kart 0" "send:exit" -- --resources ${PROJECT_SOURCE_DIR} --log --fps 0 --fixed-step --karts 4 --console)
set_tests_properties(KovaGame.LogListsTheSurfaceBlocksAndTheKarts PROPERTIES
  PASS_REGULAR_EXPRESSION "Surface ROAD: driveable 1 rough 0.*kickup \"road_dust\".*Surface GRSS: driveable 1 rough 1.*Kart 0: entrant 0 \\(slot 0, [^)]*\\), class row -1, blend 0.000.*Kart 3: entrant 3 \\(slot 3"
  TIMEOUT 180)
# kova --log: the kart log carries each kart's damage ratio, drift state and steering correction,
# and the dashboard (a per-frame trace: --log-frames) shows kart 0's drift and steering-aid pages.
add_test(NAME KovaGame.LogShowsKartZeroHandlingPages
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_kart_pages_documents
    "wait:Quick race: 4 karts, kart 0" "frames:50" "send:exit" -- --resources ${PROJECT_SOURCE_DIR} --gl null --gfx null --log --fps 0 --fixed-step --karts 4 --console)
set_tests_properties(KovaGame.LogShowsKartZeroHandlingPages PROPERTIES
  PASS_REGULAR_EXPRESSION "Kart 0: entrant 0 \\(slot 0, [^)]*\\), class row -1, blend 0.000, damage 0.00, drift [0-2], assist 0.000.*kartdrift row 0 col 0.00: Drift System.*kartdrift row 8 col 0.00: Events: [0-9]+.*kartsteeringaid row 0 col 0.00: dpTangent: .*kartsteeringaid row 6 col 0.00: m_numQueryResults: [0-8]"
  TIMEOUT 60)
# The sample world's car, driven by its script, reports its speed, engine speed and gear once
# a second while it speeds up through the automatic box.
add_test(NAME KovaGame.LogShowsTheSampleCarSpeedingUp
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 30 --gfx null --gl null --frames 150 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_car_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.LogShowsTheSampleCarSpeedingUp PROPERTIES
  PASS_REGULAR_EXPRESSION "car script: Car_01 initialised.*car: 1 s, speed [0-9.]+ m/s, [0-9]+ rpm, gear 1.*car: 3 s, speed [0-9.]+ m/s, [0-9]+ rpm, gear [2-9]")
# The sample car, once braked, crawls round on full lock however long the world runs: it never
# drives off the ground's edge to fall and spin up without bound (tests/program/kova_sample_car_bounded.sh).
add_test(NAME KovaGame.TheSampleCarStaysBoundedHoweverLongItRuns
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_sample_car_bounded.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_car_bounded_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.TheSampleCarStaysBoundedHoweverLongItRuns PROPERTIES
  PASS_REGULAR_EXPRESSION "CAR_STAYS_BOUNDED" TIMEOUT 300)
# The test track's race script: the first local player's final lap of a two-lap race fires the race
# node's "OnFinalLap" once, and its trigger router's "out_1" writes the marker object's name.
add_test(NAME KovaGame.TheRaceScriptRoutesTheFinalLapOnce
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --gl null --gfx null --sound null --fps 0 --fixed-step --frames 100000 --karts 4 --laps 2 > \"$1/log.txt\" 2>&1 && test \"$(grep -c 'RaceNode: OnFinalLap' \"$1/log.txt\")\" = 1 && grep -A1 'RaceNode: OnFinalLap' \"$1/log.txt\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_race_script_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.TheRaceScriptRoutesTheFinalLapOnce PROPERTIES
  PASS_REGULAR_EXPRESSION "RaceNode: OnFinalLap \\(entrant [0-9]+\\)\n\\[EVENTS\\] [A-Za-z]+_[0-9]+\n"
  TIMEOUT 180)
# kova --log boots the game: modules resolved, the systems initialised in table order, the
# profiler's table on the dashboard; "exit" on the console goes down the game's exit path.
add_test(NAME KovaGame.LogShowsTheGameStartingAndTheProfilerTable
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --log-frames --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.LogShowsTheGameStartingAndTheProfilerTable PROPERTIES
  PASS_REGULAR_EXPRESSION "23 engine modules resolved.*system 1 GameProfilerSystem initialised.*system 71 AnalyticsSystem initialised.*71 systems activated.*gen1 row 0 col 0.00: Tag Name.*system 1 GameProfilerSystem shut down"
  TIMEOUT 60)
add_test(NAME KovaGame.ExitOnTheConsoleUnloadsTheSharedRaceBatch
  COMMAND sh -c "mkdir -p \"$1\" && printf 'exit\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --console 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_documents ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaGame.ExitOnTheConsoleUnloadsTheSharedRaceBatch PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[CMD\\] exit.*GameModule: exitNow: unloading batch 3.*File groups: unloading batch 3"
  TIMEOUT 60)
# "pdr" on the console switches the physics debug rendering on and off again.
add_test(NAME KovaPhysics.PdrTogglesDebugRendering
  COMMAND sh -c "mkdir -p \"$1\" && printf 'pdr\\npdr\\nexit\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --console 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_physics ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaPhysics.PdrTogglesDebugRendering PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[CMD\\] pdr.*Physics debug rendering turned ON.*Physics debug rendering turned OFF"
  TIMEOUT 60)
# "screenshot" on the console saves the real back buffer as a 24-bit BMP: 1024 x 768 gives
# 54 + 768 x 3072 bytes, "BM" first.
add_test(NAME KovaRender.ConsoleScreenshotSavesTheBackBuffer
  COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/out\" && cd \"$1\" && printf 'screenshot out/shot.bmp\\nexit\\n' | \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --console 2>&1 && test \"$(head -c 2 out/shot.bmp)\" = BM && test $(wc -c < out/shot.bmp) -eq 2359350 && echo BMP_SIZE_OK"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_screenshot ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaRender.ConsoleScreenshotSavesTheBackBuffer PROPERTIES
  PASS_REGULAR_EXPRESSION "section queues \"vram\" and \"rnsy\" made.*Screenshot successfully saved.*BMP_SIZE_OK"
  TIMEOUT 60)
# The renderer draws the sample pipeline (renderer_scripts/scene_setup.lua) from the first frame:
# the log gives its declarations (with the cascades, pre-filter and mask
# renderer_scripts/scene_settings.rend asks for)
# and the frame's scene and view counts, the frames are dumped.
add_test(NAME KovaRender.LogShowsThePipelineScenesAndViews
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 3 --screen 320x240 --dump-frames \"$3\" 2>&1 && test -s \"$3/frame_000002.png\" && echo FRAMES_OK"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_pipeline ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_pipeline_frames)
set_tests_properties(KovaRender.LogShowsThePipelineScenesAndViews PROPERTIES
  PASS_REGULAR_EXPRESSION "renderer_scripts/scene_settings.rend read \\(code 0\\): 0 spot and 2 cascade shadows.*pipeline: 9 scenes, 9 cameras, 11 targets, 10 sets.*pipeline cameras \\(9\\): [^\n]*camera0Ex[^\n]*shadowCamera0[^\n]*shadowCamera1.*pipeline scene list msaa: reflection shadowCascade0 shadowCascade1 shadowPreFilter shadowSetup shadowMask MAIN_SCENE main_pp ui_osd.*pipeline render targets \\(11\\): [^\n]*shadowMask[^\n]*sceneColour shadowCascade0_depth[^\n]*backbuffer.*pipeline finalised: 11 targets and 10 sets made, 4 post-process instances.*frame 1: 6 scenes drawn, 3 callback scenes, 5 views, 2 viewpoints.*scene MAIN_SCENE: camera camera0 at [^\n]*, 0 lights, the default sun.*view 0: 0 visible models, 0 draw items.*render camera drives pipeline camera .camera0.*FRAMES_OK"
  FAIL_REGULAR_EXPRESSION "shadows bound in part"
  TIMEOUT 60)
# The front end's title, laid out from the sample data (its text style, the DejaVu Sans font
# rasterised by kt_ui_font_raster, the glyph material) and drawn by the UI's scene over the
# picture, shows light cyan in the dumped frames once the element package is prepared: the line spans
# about x 310-715, y 115-185 of kova's 1024 x 768 window (measured: some 6,800 such pixels), and
# none of that colour lies in the lower part.
add_test(NAME KovaUI.TheFrontEndsTitleShowsInTheDumpedFrames
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:UI: 2 element packages prepared for rendering' 'frames:30' 'send:exit' -- --resources \"$2\" --log --log-frames --fps 30 --console --screen 320x240 --dump-frames \"$3\" --dump-every 10 --draw-dumped-only >/dev/null 2>&1; for f in \"$3\"/*.png; do \"$4\" \"$f\" --as 1024x768 --near 64,224,255,40 280,90,744,210; \"$4\" \"$f\" --as 1024x768 --near 64,224,255,40 0,300,1023,767; done | awk 'NR % 2 == 1 { if ($1 >= 3000) shown = 1 } NR % 2 == 0 { if ($1 > 0) stray = 1 } END { if (shown && !stray) print \"TITLE_SHOWN\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ui_title ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_ui_title/out
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaUI.TheFrontEndsTitleShowsInTheDumpedFrames PROPERTIES
  PASS_REGULAR_EXPRESSION "TITLE_SHOWN"
  TIMEOUT 600)
# The front end's subtitle fades in and stands centred under the title: on the fixed step, frames
# where the title shows but the subtitle's light green (144, 255, 112) does not yet, then frames
# where the subtitle's band (y 240-310) holds it on both sides of the middle (placed as the
# package places it, before its centre group moves it, it would lie wholly right of x 700).
add_test(NAME KovaUI.TheFrontEndsSubtitleFadesInCentred
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:UI: 2 element packages prepared for rendering' 'frames:90' 'send:exit' -- --resources \"$2\" --log --fps 30 --fixed-step --console --screen 320x240 --dump-frames \"$3\" --dump-every 5 >/dev/null 2>&1; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 64,224,255,40 280,90,744,210) $(\"$4\" \"$f\" --as 1024x768 --near 144,255,112,40 300,240,511,310) $(\"$4\" \"$f\" --as 1024x768 --near 144,255,112,40 512,240,723,310); done | awk '{ title = $1; left = $9; right = $17; both = left + right } title >= 3000 && both == 0 { hidden = 1 } hidden && both >= 1000 && left >= 0.3 * both && right >= 0.3 * both { shown = 1 } END { if (shown) print \"SUBTITLE_FADES_IN_CENTRED\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ui_subtitle ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_ui_subtitle/out
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaUI.TheFrontEndsSubtitleFadesInCentred PROPERTIES
  PASS_REGULAR_EXPRESSION "SUBTITLE_FADES_IN_CENTRED"
  TIMEOUT 600)
# The renderer's seven pooled resource factories are listed once it is made, and with the
# circuit's visibility set loaded each frame names the cell camera0 stands in.
add_test(NAME KovaRender.LogShowsTheResourceFactoriesAndTheCameraCell
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log-frames --fps 0 --frames 3 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_factories ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaRender.LogShowsTheResourceFactoriesAndTheCameraCell PROPERTIES
  PASS_REGULAR_EXPRESSION "resource factories:\n  KtRnMeshGroupResour +[0-9]+ +0/ +16 +[0-9]+\n  KtRnMaterialTypeRes .*  KtRnPVSResource +[0-9]+ +0/ +1 .*pvs: camera0 at \\([^)]*\\) in cell [0-9]+"
  TIMEOUT 60)
# A second screen attached at frame 2: the renderer reruns scene_setup.lua reloading, the pipeline
# keeps its scenes and gains the second display's target.
add_test(NAME KovaRender.ADisplayChangeRerunsThePipelineScript
  COMMAND sh -c "mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --frames 5 --event \"2:screen 640x480\" 2>&1"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_display_change ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaRender.ADisplayChangeRerunsThePipelineScript PROPERTIES
  PASS_REGULAR_EXPRESSION "pipeline: 9 scenes, 9 cameras.*pipeline rerun for a display change: 9 scenes, 12 targets, backbuffer2 [1-9][0-9]*x[1-9]"
  FAIL_REGULAR_EXPRESSION "scene_setup.lua failed"
  TIMEOUT 60)
# The attachment commands on the sample world's objects: a kart hangs from the other, a point
# made with createAP carries the checkpoint, detaching the lower kart leaves the root refusing.
add_test(NAME KovaWorld.AttachmentCommandsOnTheSampleObjects
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_attachments
    "wait:kart script: Kart_03 initialised" "frames:5" "send:attach Kart_01 Kart_03" "send:createAP Kart_01 top x o t 0 1 0"
    "send:attach Kart_01 Checkpoint_1 top" "frames:30" "send:detach Kart_03" "send:detach Kart_01" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --fps 30 --console)
set_tests_properties(KovaWorld.AttachmentCommandsOnTheSampleObjects PROPERTIES
  PASS_REGULAR_EXPRESSION "attach Kart_03 to Kart_01: done.*createAP top on Kart_01: done.*attach Checkpoint_1 to Kart_01: done.*detach Kart_03: done.*detach Kart_01: not allowed"
  TIMEOUT 60)
# "kartribatt" hangs the sample boost trail on kart 0 (a ribbon object and its render-side
# instance), the kart effect pool's slots are logged each frame (the karts' drift effects may hold
# some while their batteries charge), and "kartribdet" takes it off.
add_test(NAME KovaKarts.KartribattHangsARibbonOnKartZero
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ribbons
    "wait:Quick race: 4 karts, kart 0" "frames:10" "send:kartribatt 0 boost_trail exhaust\\nkartribatt 9 boost_trail exhaust"
    "frames:30" "send:kartribdet 0" "send:exit" -- --resources ${PROJECT_SOURCE_DIR} --log --fps 30 --karts 4 --console)
set_tests_properties(KovaKarts.KartribattHangsARibbonOnKartZero PROPERTIES
  PASS_REGULAR_EXPRESSION "kartribatt: ribbon boost_trail on kart 0 at exhaust.*kartribatt: no kart 9.*RibbonManager: ribbon boost_trail made \\(16 points, 64 vertices\\).*KartParticleEffects: [0-9]+ of 48 slots in use.*kartribdet: 1 ribbons off kart 0"
  TIMEOUT 300)
# The console's launchrace stands in for the front end: the flow manager's launch makes the lead
# player, the entrants and the race settings and asks for loading (flow mode 2); the race runs
# (0) until "RaceQuit" (6) takes the program back to the front end. There the console's page
# changes play their cue pairs: event select to shop 349 and 374, back 350 and 373.
add_test(NAME KovaUi.ConsoleLaunchRacesAndReturnsToTheFrontEnd
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ui_launch
    "wait:Menu: page 2" "send:ui BootComplete\\nlaunchrace\\nui loading_complete" "wait:StateRace: step 3"
    "send:ui RaceQuit\\nui loading_complete" "wait:StateLoading -> StateSetup"
    "send:page 10\\npage 20\\npage -1" "wait:UI cue 373" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --gl null --gfx null --log --fps 30 --fixed-step --console)
set_tests_properties(KovaUi.ConsoleLaunchRacesAndReturnsToTheFrontEnd PROPERTIES
  PASS_REGULAR_EXPRESSION "launch kind 0: track \"Harbour Loop\", mode \"Race\", 5 laps.*entrant 0: player.*entrant 1: computer.*flow mode 2.*StateLoading -> StateRace.*flow mode 0.*flow mode 6.*StateLoading -> StateSetup.*Menu: page 20.*UI cue 349.*UI cue 374.*UI cue 350.*UI cue 373"
  TIMEOUT 120)
# The application states reach the game's own services, never a recording stand-in: a race
# launched from the console switches the audio to the race's banks and back, its pause and
# resume are posted to the audio system as game events 0 and 1.
add_test(NAME KovaUi.PauseAndTheAudioModesReachTheAudioSystem
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ui_services
    "wait:Menu: page 2" "send:ui BootComplete\\nlaunchrace\\nui loading_complete" "wait:StateRace: step 3"
    "send:ui RacePause" "wait:AudioGameSystem: event 0" "send:ui RaceUnpause" "wait:AudioGameSystem: event 1"
    "send:ui RaceQuit\\nui loading_complete" "wait:StateLoading -> StateSetup" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --fps 30 --fixed-step --console --gl null --gfx null --sound null)
set_tests_properties(KovaUi.PauseAndTheAudioModesReachTheAudioSystem PROPERTIES
  PASS_REGULAR_EXPRESSION "StateLoading -> StateRace.*AudioGameSystem: event 0.*AudioGameSystem: event 1.*StateLoading -> StateSetup"
  FAIL_REGULAR_EXPRESSION "Audio: event|Audio: race mode|Audio: frontend mode|Online service: running request"
  TIMEOUT 120)
# A race launched from the menus gives the local player's entrant viewport 0 as it sets up, and
# binds the player's on-screen pad to its kart as the race is entered.
add_test(NAME KovaUi.TheRaceSetUpGivesThePlayerItsViewportAndBindsItsPad
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_ui_race_setup
    "wait:Menu: page 2" "send:ui BootComplete\\nlaunchrace\\nui loading_complete" "wait:StateRace: step 3" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --log --fps 30 --fixed-step --console --gl null --gfx null --sound null)
set_tests_properties(KovaUi.TheRaceSetUpGivesThePlayerItsViewportAndBindsItsPad PROPERTIES
  PASS_REGULAR_EXPRESSION "Multiplayer: viewport 0 shows entrant 0.*StateLoading -> StateRace.*Kart 0: local player 0 drives with pad_ios #0"
  FAIL_REGULAR_EXPRESSION "no input of its own|cannot be bound to device"
  TIMEOUT 120)
# The race's HUD (the sample data's "op_hud" screen, its pictures drawn by the UI renderer) comes
# on over the program's race: on kova's 1024 x 768 window the position panel fills x 87-220, y 24-104
# (measured: 10,640 of its magenta pixels), the progress bar x 314-714, y 20-37 (6,800 violet),
# the power-up icon x 874-954, y 628-708 (about 3,100 to 3,500 teal round the held kind's picture
# or the horn) and the star count
# x 94-214, y 695-748 (about 6,300 amber beside its text); nothing of them before the race is
# loaded. Under the bar's start the racers' markers: the player's head (about 800 green pixels)
# and the computer drivers' dots (yellow, partly under the head); a marker stays at the start
# until its kart first crosses the line, a lap away on the sample track.
add_test(NAME KovaHud.TheHudDrawsOverTheSampleRace
  COMMAND sh -c "rm -rf \"$3\" \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:60' -- --resources \"$2\" --log --fps 0 --fixed-step --console --laps 1 --screen 320x240 --dump-frames \"$3\" --dump-every 50 --draw-dumped-only >/dev/null 2>&1; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 217,25,191,30 80,20,225,110) $(\"$4\" \"$f\" --as 1024x768 --near 140,64,255,30 300,10,730,45) $(\"$4\" \"$f\" --as 1024x768 --near 0,199,171,30 860,620,970,720) $(\"$4\" \"$f\" --as 1024x768 --near 204,128,26,30 85,680,225,760) $(\"$4\" \"$f\" --as 1024x768 --near 255,235,51,30 295,40,335,100) $(\"$4\" \"$f\" --as 1024x768 --near 51,230,77,30 295,40,335,100); done | awk 'NR == 1 && $1 + $9 + $17 + $25 + $33 + $41 == 0 { empty = 1 } $1 >= 8000 && $9 >= 5000 && $17 >= 2500 && $25 >= 5000 { drawn = 1 } $33 >= 40 && $41 >= 400 { markers = 1 } END { if (empty && drawn) print \"HUD_DRAWN\"; if (markers) print \"MARKERS_AT_THE_START\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_hud ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_hud/frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaHud.TheHudDrawsOverTheSampleRace PROPERTIES
  PASS_REGULAR_EXPRESSION "HUD_DRAWN\nMARKERS_AT_THE_START"
  TIMEOUT 600)
# The HUD leaves while the race is paused and comes back with it: a race launched from the
# console runs (the HUD comes on with the race, after the lights), pauses ("RacePause") and
# resumes; the frames show the position panel and the progress bar, then neither (the launched
# race's sky has amber and teal of its own), then both again.
add_test(NAME KovaHud.TheHudGoesWhileTheRaceIsPaused
  COMMAND sh -c "rm -rf \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Menu: page 2' 'send:ui BootComplete\\nlaunchrace\\nui loading_complete' 'wait:RaceFlowSystem: state 4' 'frames:30' 'send:ui RacePause' 'frames:30' 'send:ui RaceUnpause' 'frames:30' 'send:exit' -- --resources \"$2\" --log --fps 30 --fixed-step --console --screen 320x240 --dump-frames \"$3\" --dump-every 10 --draw-dumped-only 2>&1 | grep 'StateRace: contexts'; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 217,25,191,30 80,20,225,110) $(\"$4\" \"$f\" --as 1024x768 --near 140,64,255,30 300,10,730,45) $(\"$4\" \"$f\" --as 1024x768 --near 0,199,171,30 860,620,970,720) $(\"$4\" \"$f\" --as 1024x768 --near 204,128,26,30 85,680,225,760); done | awk '$1 >= 8000 && $9 >= 5000 { if (gone) back = 1; else shown = 1 } shown && $1 + $9 == 0 { gone = 1 } END { if (back) print \"HUD_GONE_WHILE_PAUSED\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_hud_pause ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_hud_pause/frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaHud.TheHudGoesWhileTheRaceIsPaused PROPERTIES
  PASS_REGULAR_EXPRESSION "StateRace: contexts PAUSED.*StateRace: contexts INGAME.*HUD_GONE_WHILE_PAUSED"
  TIMEOUT 600)
# The pause holds the race (tests/program/kova_pause_holds.sh): a race launched from the console
# and paused for 60 frames dumps the same picture on every frame while paused, and moves again
# once resumed.
add_test(NAME KovaHud.ThePausedRaceStandsStillAndMovesOnAfterTheResume
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_pause_holds.sh $<TARGET_FILE:kova>
    ${CMAKE_CURRENT_BINARY_DIR}/kova_pause_holds ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaHud.ThePausedRaceStandsStillAndMovesOnAfterTheResume PROPERTIES
  PASS_REGULAR_EXPRESSION "StateRace: contexts PAUSED[^\n]*\n[^\n]*StateRace: contexts INGAME[^\n]*\nPAUSED_FRAMES_HELD\nRACE_MOVES_AFTER_RESUME\n"
  TIMEOUT 600)
# The first race's drift lesson holds the race until it is tapped away
# (tests/program/kova_tutorial_holds.sh): a fresh profile drawn at 640x480 shows the lesson's box,
# read by OCR; the kart log's race clock loses the frames it was up (no kart moved meanwhile) and no
# kart jumps from one step to the next after the tap; the frames while it holds are one picture.
add_test(NAME KovaFrontEnd.TheFirstRacesDriftLessonHoldsTheRaceUntilItIsTapped
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_tutorial_holds.sh $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/kova_tutorial_holds $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheFirstRacesDriftLessonHoldsTheRaceUntilItIsTapped PROPERTIES
  PASS_REGULAR_EXPRESSION "lesson held from frame [0-9]+ to [0-9]+\nFRAMES_HELD\nLESSON_READ\nKART_LOG_HELD\nRACE_GOES_ON_FROM_ITS_PLACE\n"
  FAIL_REGULAR_EXPRESSION "kova exit|no tesseract"
  TIMEOUT 900)
# What a player reads from the boot to the first race (tests/program/kova_boot_texts.sh): a fresh
# profile drawn and read with OCR: the legal line without the race's "GET READY", the loading
# page's lesson over the logo's name, and the legal screen's sign with the game's name on it.
add_test(NAME KovaFrontEnd.TheLegalScreenAndTheFirstLoadingShowTheirTexts
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_boot_texts.sh $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/kova_boot_texts $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheLegalScreenAndTheFirstLoadingShowTheirTexts PROPERTIES
  PASS_REGULAR_EXPRESSION "^LEGAL_TEXT\nLESSON_WITH_LOGO_NAME\nLEGAL_SIGN_NAMED\n"
  FAIL_REGULAR_EXPRESSION "KEY_SHOWN|GET_READY|kova exit|no tesseract"
  TIMEOUT 600)
# The shop over kova's paused quick race (tests/program/kova_shop.sh): the console asks for the
# star packs as a page would, and the page opens over the pause page; a request for the gem
# packs while it shows opens them at once. The frames show the list's two panels (purple, about
# 57,000 pixels) and the buy button (blue, about 7,500; the HUD's boost button, under it before
# the shop, has fewer).
add_test(NAME KovaShop.TheConsoleOpensTheShopOverThePausePage
  COMMAND sh -c "sh \"$2/tests/program/kova_shop.sh\" \"$0\" \"$1\" \"$2\" \"$3\" | awk '/^frame / && $4 >= 40000 && $6 >= 6000 { drawn++ } !/^frame / { print } END { if (drawn >= 2) print \"SHOP_DRAWN\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_shop ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaShop.TheConsoleOpensTheShopOverThePausePage PROPERTIES
  PASS_REGULAR_EXPRESSION "mp_shop: request for category 2, item 0\n[^\n]*Menu: page 20 \\(mp_shop\\) over mp_pause.*mp_shop: request for category 3, item 0.*SHOP_DRAWN"
  TIMEOUT 300)
# Pausing a race and quitting it by touch (tests/program/kova_pause_quit.sh): in a race launched
# from the console the taps open the pause page, tap its quit button and answer the pop-up with
# quit: the page's buttons are labelled, OCR reads the pop-up, and the flow goes back to the main
# menu.
add_test(NAME KovaHud.ThePausePagesQuitButtonLeavesTheRace
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_pause_quit.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_pause_quit
    ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaHud.ThePausePagesQuitButtonLeavesTheRace PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 5 \\(mp_pause\\) over mp_game[^\n]*\n[^\n]*StateRace: contexts PAUSED[^\n]*\n[^\n]*GAME_InAppDialogBoxAction Response\\^lng_pausemenu_quitevent\\^[^\n]*\n[^\n]*UI event RaceQuit\n.*Menu: back to page 7 \\(mp_fe_main_menu\\) from mp_loading[^\n]*\nPAUSE_BUTTONS_LABELLED\nQUIT_POPUP_DRAWN\nQUIT_POPUP_READ\n"
  FAIL_REGULAR_EXPRESSION "KEY_SHOWN|no tesseract"
  TIMEOUT 600)
# A recorded player's taps in a race launched from the console wait for its green light: a tap
# beside the HUD's pause button does nothing, one on it opens the pause page once, and one on the
# page's resume button resumes the race. The frames show the HUD with the stick's base, the boost
# button and the star count, none of it while paused (the resume button instead), and all of it
# again after.
add_test(NAME KovaHud.ATapOnThePauseButtonOpensThePausePage
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_hud_pause.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_hud_pause_tap
    ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaHud.ATapOnThePauseButtonOpensThePausePage PROPERTIES
  PASS_REGULAR_EXPRESSION "touch replay goes on from the green light\n[^\n]*UiInput: slot 0 tap at \\(0.700, 0.200\\)[^\n]*\n[^\n]*UiInput: slot 0 [a-z ]*tap at \\(0.890, 0.200\\)[^\n]*\n[^\n]*Hud: pause button opens mp_pause\n[^\n]*Menu: page 5 \\(mp_pause\\) over mp_game[^\n]*\n[^\n]*contexts PAUSED[^\n]*\n[^\n]*UiInput: slot 0 [a-z ]*tap at \\(0.500, 0.620\\)[^\n]*\n[^\n]*contexts INGAME[^\n]*\npause page opened 1 times\nHUD_WITH_TOUCH_CONTROLS\nNONE_WHILE_PAUSED\nRESUME_BUTTON_WHILE_PAUSED\nHUD_BACK"
  TIMEOUT 600)
# The race modes' HUD panels (tests/program/kova_points_panels.sh): in a "Gates" and a "Pole Position"
# race drawn at 640x480, the standings' leader row reads its points over the mode's target (read
# with OCR) and the points grow; in Gates the gate chain's pips and its multiplier clock show, the
# clock in the blue of the test track's first gates; Pole Position shows no clock; an Elimination
# race shows its own clock, white for its leader; the Gates leader's points stay inside their pill.
add_test(NAME KovaHud.TheRaceModePanelsShowTheStandingsTheGateChainAndTheClocks
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_points_panels.sh $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/kova_points_panels $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaHud.TheRaceModePanelsShowTheStandingsTheGateChainAndTheClocks PROPERTIES
  PASS_REGULAR_EXPRESSION "^GATES_POINTS_OVER_THEIR_TARGET\nPOLE_POINTS_OVER_THEIR_TARGET\nGATE_CHAIN_WITH_ITS_BLUE_CLOCK\nNO_CLOCK_IN_POLE_POSITION\nELIMINATION_CLOCK_IN_ELIMINATION_ONLY\nGATES_POINTS_INSIDE_THEIR_PILL\n$"
  FAIL_REGULAR_EXPRESSION "kova exit|no tesseract"
  TIMEOUT 900)
# The program's race's lead player races the sample perks: the marker of its timed effect grows in
# over its kart once the race runs (a ring in the progress bar's colour around the icon's
# picture; it is full size about a second after the green light, the grid camera's sweep and the
# lights' hand-over before it), and the stick's base (its ring's violet) and knob (its teal inside
# a darker rim) show where the touch input holds them.
add_test(NAME KovaHud.APerkMarkerShowsOverThePlayersKart
  COMMAND sh -c "rm -rf \"$3\" \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Quick race: green light' 'frames:120' -- --resources \"$2\" --log --fps 0 --fixed-step --console --laps 1 --screen 320x240 --dump-frames \"$3\" --dump-every 20 --draw-dumped-only 2>&1 | grep 'Perks: entrant 0 shows effect'; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 140,64,255,30 440,290,585,440) $(\"$4\" \"$f\" --as 1024x768 --near 217,25,191,30 480,330,545,400) $(\"$4\" \"$f\" --as 1024x768 --near 140,64,255,30 90,480,230,660) $(\"$4\" \"$f\" --as 1024x768 --near 0,199,171,30 120,540,190,610); done | awk 'NR == 1 && $1 + $9 + $17 == 0 { empty = 1 } $1 >= 800 && $9 >= 150 { marker = 1 } $17 >= 1200 && $25 >= 350 { stick = 1 } END { if (empty && marker) print \"PERK_MARKER_OVER_THE_KART\"; if (stick) print \"STICK_DRAWN\" }'; rm -rf \"$3\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_hud_perk ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_hud_perk/frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaHud.APerkMarkerShowsOverThePlayersKart PROPERTIES
  PASS_REGULAR_EXPRESSION "Perks: entrant 0 shows effect [0-9]+[^\n]*\nPERK_MARKER_OVER_THE_KART\nSTICK_DRAWN"
  TIMEOUT 600)
# A two-lap program race: as the player starts the last lap, the HUD's banner across the top
# shows the final-lap message (its amber backing, about 6,300 pixels beside the title's text)
# for about three seconds, then leaves. Every frame runs 1/60 s, so the lap comes at the same
# frame each run (about 3,200); the run stops 300 frames after it.
add_test(NAME KovaHud.TheFinalLapBannerShowsAndLeaves
  COMMAND sh -c "rm -rf \"$3\" \"$1\" && mkdir -p \"$1\" && \"$0\" --resources \"$2\" --documents \"$1\" --log --fps 0 --fixed-step --laps 2 --karts 2 --frames 4000 --screen 320x240 --dump-frames \"$3\" --dump-every 30 --draw-dumped-only 2>&1 | grep -E 'kart 0 lap 1 done|Hud: message'; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 204,128,26,30 380,115,645,190); done | awk 'NR == 1 && $1 == 0 { empty = 1 } $1 >= 4000 { shown++ } shown && $1 == 0 { gone = 1 } END { if (empty && shown >= 3) print \"BANNER_SHOWN\"; if (gone) print \"BANNER_GONE\" }'; rm -rf \"$3\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_hud_final_lap ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_hud_final_lap/frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaHud.TheFinalLapBannerShowsAndLeaves PROPERTIES
  PASS_REGULAR_EXPRESSION "kart 0 lap 1 done[^\n]*\n[^\n]*Hud: message lng_hud_msg_finallap shows\nBANNER_SHOWN\nBANNER_GONE"
  TIMEOUT 600)
# The program's race opens behind the starting grid's card (op_grid: on, active, leaving, off): on
# kova's window it shows four rows down its card, left of the middle, each a driver's head (a drawn
# helmet, its blue stripe about 110 pixels) with the driver's rating beside it (about 2,150
# warm-white pixels for the four), and it is gone once the card is off.
add_test(NAME KovaOverlays.TheSampleRaceOpensBehindTheGridCard
  COMMAND sh -c "rm -rf \"$3\" \"$1\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:op_grid: state 2' 'frames:20' 'wait:op_grid: state 0' 'frames:20' -- --resources \"$2\" --log --fps 0 --fixed-step --console --laps 1 --screen 320x240 --dump-frames \"$3\" --dump-every 5 2>&1 | grep 'op_grid: state'; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 48,96,224,30 215,230,265,530) $(\"$4\" \"$f\" --as 1024x768 --near 255,240,208,40 265,220,440,490); done | awk '$1 >= 300 && $9 >= 1500 { drawn = 1 } { last = $1 } END { if (drawn) print \"CARD_DRAWN\"; if (drawn && last == 0) print \"CARD_GONE\" }'"
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_grid_card ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_grid_card/frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaOverlays.TheSampleRaceOpensBehindTheGridCard PROPERTIES
  PASS_REGULAR_EXPRESSION "op_grid: state 1\n[^\n]*op_grid: state 2\n[^\n]*op_grid: state 3\n[^\n]*op_grid: state 0\nCARD_DRAWN\nCARD_GONE"
  TIMEOUT 600)
# A race launched from the front end's console fields eight entrants: its card is the standard
# one, every one of its eight rows filled with a head (a drawn helmet left of the middle, its blue
# stripe about 70 pixels each, the last row at y 566-602) and a rating (about 3,600 warm-white
# pixels in all, the continue prompt's among them); nothing of it draws while the race loads,
# before the card comes on.
add_test(NAME KovaOverlays.ALaunchedRaceOpensBehindAFullCardOfEight
  COMMAND sh -c "rm -rf \"$1\" \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:Menu: page 2' 'send:ui BootComplete\\nlaunchrace\\nui loading_complete' 'wait:op_grid: state 2' 'frames:20' 'wait:op_grid: state 0' 'send:exit' -- --resources \"$2\" --log --fps 30 --fixed-step --console --screen 320x240 --dump-frames \"$3\" --dump-every 5 2>&1 | grep -E 'entrant 7:|op_grid: state'; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 48,96,224,30 215,200,265,615) $(\"$4\" \"$f\" --as 1024x768 --near 48,96,224,30 215,560,265,615) $(\"$4\" \"$f\" --as 1024x768 --near 255,240,208,40 265,200,440,615); done | awk '$1 >= 400 && $9 >= 50 && $17 >= 3000 { if (!drawn) ahead = before; drawn = 1 } !drawn && $1 == 0 { before = 1 } END { if (drawn) print \"EIGHT_ROWS_DRAWN\"; if (ahead) print \"NOTHING_WHILE_LOADING\" }'; rm -rf \"$3\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_grid_card_eight ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_grid_card_eight/frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaOverlays.ALaunchedRaceOpensBehindAFullCardOfEight PROPERTIES
  PASS_REGULAR_EXPRESSION "entrant 7: computer[^\n]*\n.*op_grid: state 1\n[^\n]*op_grid: state 2\n[^\n]*op_grid: state 3\n[^\n]*op_grid: state 0\nEIGHT_ROWS_DRAWN\nNOTHING_WHILE_LOADING"
  TIMEOUT 600)
# A profile past its first events (two self-played races) enters its next race in eRaceEnter:
# the race flow stays there while the starting grid's card goes on, runs and goes off, and leaves
# for eRaceLoaded only after it; the lights then count down and the race starts.
add_test(NAME KovaOverlays.APlayedProfilesRaceWaitsInRaceEnterBehindTheGridCard
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_race_enter.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_race_enter
    ${PROJECT_SOURCE_DIR})
set_tests_properties(KovaOverlays.APlayedProfilesRaceWaitsInRaceEnterBehindTheGridCard PROPERTIES
  PASS_REGULAR_EXPRESSION "RaceFlowSystem: state 1 [^\n]*\\(from 0\\)\n[^\n]*op_grid: state 1\n[^\n]*op_grid: state 2\n[^\n]*op_grid: state 3\n[^\n]*op_grid: state 0\n[^\n]*RaceFlowSystem: state 2 [^\n]*\\(from 1\\)\n[^\n]*RaceFlowSystem: state 3 .*Start lights: 0 left.*RaceFlowSystem: state 4 [^\n]*\n[^\n]*green light"
  FAIL_REGULAR_EXPRESSION "race [1-3] exit"
  TIMEOUT 300)
# The program's race ends on its results: op_results_level runs its sub-states (flag, panel, stars,
# experience, the level bar filling, a pip's present), then op_results_goals, and the run ends once
# the race flow is idle. On kova's window the frames show the navy flag (x 345-679, y 77-157, about
# 19,700 pixels), the event panel (x 312-712, y 224-331, about 38,000), the level bar's panel (x
# 299-725, y 393-553, about 57,000) and its bar (x 345-679, y 497-528, 10,300 pixels) whose lime
# fill grows with the experience shown; nothing of them once the sequence has finished. The whole
# drawn lap takes about 85 s alone on the check build, several times that on a loaded machine.
add_test(NAME KovaOverlays.TheSampleRaceEndsOnTheLevelResultsWithItsFlagPanelAndBar
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_level_results.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_level_results
    ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_level_results_frames $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaOverlays.TheSampleRaceEndsOnTheLevelResultsWithItsFlagPanelAndBar PROPERTIES
  PASS_REGULAR_EXPRESSION "op_results_level: sub-state 0\n.*op_results_level: sub-state 4\n.*op_results_level: sub-state 10\n.*op_results_level: sub-state 29\n.*race flow is idle[^\n]*\nFLAG_PANEL_AND_BAR\nBAR_FILLS\nGONE_AT_THE_END"
  TIMEOUT 600)
# A fresh profile boots through the legal screen (at least its minimum time) and, as a first run,
# through a white fade and the loading page into the first career race: "mp_game" reveals it, the
# grid leaves, the lights come on one by one and the race starts. The frames dumped on the way
# differ from page to page: the boot's two logos (violet and pink, about 21,000 pink pixels), the
# loading page's box for the first race's text (brown, about 117,000 pixels in the upper middle),
# then the five lights of the start
# (bulb boxes x 387-427, 440-480, 493-533, 547-587, 600-640, y 300-360 on kova's 1024 x 768
# window, about 1,200 red pixels a lit bulb), whose bulbs light left to right with the grid's
# stages and are out once the race runs. The "go" banner's text (warm white, about 1,700
# pixels under the lights; the sample has no text for its key, so the key shows) is printed when
# a dumped frame caught it. The race's loading stops the boot world, whose objects all go: the
# grid of the bundle loaded at boot comes back with the new world, so the race's entrants get
# karts and the computer drivers among them start on the green.
add_test(NAME KovaFrontEnd.AFreshProfileBootsThroughLegalScreenAndLoadingIntoARaceOnTheLights
  COMMAND sh -c "rm -rf \"$1\" \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:RaceFlowSystem: state 4' 'frames:30' 'send:exit' -- --resources \"$2\" --log --fps 0 --fixed-step --console --touch-replay \"$2/tests/program/kova_first_race_taps.txt\" --screen 320x240 --dump-frames \"$3\" --dump-every 15 --draw-dumped-only 2>&1 | grep -E 'mp_boot: legal|Menu: page|mp_loading: into|mp_game: race revealed|Start lights|RaceFlowSystem: state|drivers start|no kart spawn points'; echo \"distinct frames $(md5sum \"$3\"/*.png | cut -d' ' -f1 | sort -u | wc -l)\"; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 242,140,191,30 0,0,1023,767) $(\"$4\" \"$f\" --as 1024x768 --near 128,89,51,20 220,190,800,360) $(for x in 387 440 493 547 600; do \"$4\" \"$f\" --as 1024x768 --near 255,31,31,30 $x,300,$((x + 40)),360; done) $(\"$4\" \"$f\" --as 1024x768 --near 255,240,208,30 300,380,800,460); done | awk '{ bulbs = \"\"; for (i = 0; i < 5; i++) bulbs = bulbs ($(17 + 8 * i) >= 500 ? 1 : 0) } $1 >= 15000 && $9 < 1000 { boot = 1 } boot && $9 >= 50000 { loading = 1 } loading && bulbs !~ /^1*0*$/ { stray = 1 } loading { n = gsub(/1/, \"1\", bulbs); if (n < last && n != 0) stray = 1; if (n > lit) lit = n; if (lit == 5 && n == 0) out = 1; last = n } out && $57 >= 800 { go = 1 } END { if (boot) print \"BOOT_LOGOS\"; if (loading) print \"LOADING_BACKDROP\"; if (lit == 5 && out && !stray) print \"BULBS_IN_GRID_ORDER\"; if (go) print \"GO_BANNER\" }'; rm -rf \"$3\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_front_end_walk ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_front_end_frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.AFreshProfileBootsThroughLegalScreenAndLoadingIntoARaceOnTheLights PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 2 \\(mp_boot\\)[^\n]*\n.*mp_boot: legal screen shown\n.*Menu: page 3 \\(mp_loading\\) over mp_boot.*mp_loading: into a race, mode 1\n.*Menu: page 4 \\(mp_game\\) over mp_loading.*mp_game: race revealed\n.*RaceFlowSystem: state 3 [^\n]*\n.*Start lights: 4 left.*Start lights: 0 left.*RaceFlowSystem: state 4 [^\n]*\n.*AIManagerSystem: drivers start: [0-9][^\n]*\n.*distinct frames ([4-9]|[1-9][0-9]+)\nBOOT_LOGOS\nLOADING_BACKDROP\nBULBS_IN_GRID_ORDER"
  FAIL_REGULAR_EXPRESSION "Menu: page 7 \\(mp_fe_main_menu\\)|drivers start: none|no kart spawn points"
  TIMEOUT 600)
# The main menu's backdrop (the console takes a fresh profile from the legal screen to the main
# menu): once its three pictures have loaded (data/splash), the sky over the whole window (light
# blue), the foreground strip along the bottom (brown, about 110,000 pixels below y 600) and the
# logo at the top (pink, some 15,000 pixels around the title), and balloons (lime) and confetti
# (yellow) that spawn at the edges and drift, so the frames after the main menu came on differ.
add_test(NAME KovaFrontEnd.TheMainMenuBackdropShowsDriftingBalloonsAndConfetti
  COMMAND sh -c "rm -rf \"$1\" \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:mp_boot: legal screen shown' 'send:ui BootComplete\\npage 7' 'wait:Menu: page 7' 'frames:300' 'send:exit' -- --resources \"$2\" --fps 0 --fixed-step --console --screen 320x240 --dump-frames \"$3\" --dump-every 30 --draw-dumped-only 2>&1 | grep -E 'Menu: page'; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 115,191,242,30 0,0,1023,767) $(\"$4\" \"$f\" --as 1024x768 --near 140,230,26,30 0,0,1023,767) $(\"$4\" \"$f\" --as 1024x768 --near 255,235,51,30 0,0,1023,767) $(\"$4\" \"$f\" --as 1024x768 --near 128,89,51,20 0,600,1023,767) $(\"$4\" \"$f\" --as 1024x768 --near 242,140,191,30 300,0,724,100); done | awk '$1 >= 400000 && $25 >= 50000 && $33 >= 5000 { sky = 1 } $1 >= 400000 { if ($9 >= 300) balloons = 1; if ($17 >= 100) confetti = 1; seen[$9 \" \" $17] = 1 } END { for (k in seen) n++; if (sky) print \"BACKDROP\"; if (balloons && confetti && n >= 3) print \"BALLOONS_AND_CONFETTI_DRIFT\" }'; rm -rf \"$3\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_main_menu_backdrop ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_main_menu_backdrop_frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheMainMenuBackdropShowsDriftingBalloonsAndConfetti PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 7 \\(mp_fe_main_menu\\) over mp_boot.*BACKDROP\nBALLOONS_AND_CONFETTI_DRIFT"
  TIMEOUT 600)
# The way back: the first career race of a fresh profile is left (the console's "RaceQuit"
# stands in for the pause page's confirmed quit); the race flow leaves the race, the loading page
# comes back with a hint for the way to the front end (a new player's controls tip, its navy
# picture loaded from ui/tutorial), and the main menu follows, over its backdrop (light blue over
# the window) with its balloons and confetti drifting.
add_test(NAME KovaFrontEnd.LeavingTheFirstRaceGoesBackThroughLoadingToTheMainMenu
  COMMAND sh -c "rm -rf \"$1\" \"$3\" && mkdir -p \"$3\" && sh \"$2/tests/program/kova_console_steps.sh\" \"$0\" \"$1\" 'wait:RaceFlowSystem: state 4' 'send:ui RaceQuit' 'wait:Menu: back to page 7' 'frames:240' 'send:exit' -- --resources \"$2\" --fps 0 --fixed-step --console --touch-replay \"$2/tests/program/kova_first_race_taps.txt\" --screen 320x240 --dump-frames \"$3\" --dump-every 40 --draw-dumped-only 2>&1 | grep -E 'Menu: (page|back)|mp_loading: (into|back|hint)|flow: '; for f in \"$3\"/*.png; do echo $(\"$4\" \"$f\" --as 1024x768 --near 115,191,242,30 0,0,1023,767) $(\"$4\" \"$f\" --as 1024x768 --near 140,230,26,30 0,0,1023,767) $(\"$4\" \"$f\" --as 1024x768 --near 255,235,51,30 0,0,1023,767) $(\"$4\" \"$f\" --as 1024x768 --near 32,64,160,12 0,0,1023,767); done > \"$3/probe.txt\"; tail -n 3 \"$3/probe.txt\" | awk '$1 >= 400000 && $9 + $17 > 0 { menu++ } END { if (menu == 3) print \"MAIN_MENU_BACKDROP\" }'; awk '$25 >= 20000 { tip = 1 } END { if (tip) print \"TIP_PICTURE\" }' \"$3/probe.txt\"; rm -rf \"$3\""
    $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_way_back ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/kova_way_back_frames
    $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.LeavingTheFirstRaceGoesBackThroughLoadingToTheMainMenu PROPERTIES
  PASS_REGULAR_EXPRESSION "Menu: page 4 \\(mp_game\\) over mp_loading.*flow: StateLoading -> StateRace.*Menu: back to page 3 \\(mp_loading\\) from mp_game.*mp_loading: hint kind 2 entry 2\n.*mp_loading: back to the front end.*Menu: back to page 7 \\(mp_fe_main_menu\\) from mp_loading.*flow: StateLoading -> StateSetup.*MAIN_MENU_BACKDROP\nTIP_PICTURE"
  TIMEOUT 600)
# Nobody plays (tests/program/kova_nobody_plays.sh): with neither console nor recorded touches a
# fresh profile boots through the legal screen and loading into the first career race, whose
# controls chooser and hints go on by themselves; the computer drives every kart from the green
# light, the race finishes, and the flow goes back through loading to the main menu, drawn over
# its backdrop; the race is drawn by viewport 0's chase camera behind the player's kart, the
# computer drivers' karts in their drivers' paints; no tutorial page comes over the results once the
# race has finished; the kart log (--kart-log) logs the career race's eight karts, its green light
# and its results. The main
# menu comes at about frame 7,600 (the two-lap race is two circuits, the results show the field's
# table first), later on a loaded machine, whose loads take more frames: the run stops 400 frames
# after it (16,000 at most), a frame dumped every 100.
add_test(NAME KovaFrontEnd.NobodyPlayingTheFirstRaceFinishesItAndWalksBackToTheMainMenu
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_nobody_plays.sh $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/kova_nobody_plays $<TARGET_FILE:kt_frame_probe> 16000)
set_tests_properties(KovaFrontEnd.NobodyPlayingTheFirstRaceFinishesItAndWalksBackToTheMainMenu PROPERTIES
  PASS_REGULAR_EXPRESSION "StateBoot: UI group ui_functional loaded\n[^\n]*Menu: page 2 \\(mp_boot\\) over none\n[^\n]*mp_boot: legal screen shown\n[^\n]*mp_boot: front-end groups loaded, loading the save\n.*mp_boot: boot complete\n[^\n]*flow: StateBoot -> StateSetup\n.*mp_loading: into a race, mode 1\n.*KartSystem: viewport 0's chase camera follows kart 0\n.*Menu: page 4 \\(mp_game\\) over mp_loading.*mp_game: race revealed\n.*RaceFlowSystem: nobody plays, the race plays itself\n.*RaceFlowSystem: state 3 [^\n]*\n.*Start lights: 4 left.*Start lights: 0 left.*RaceFlowSystem: state 4 [^\n]*\n.*AIManagerSystem: drivers start: 0 1 2 3 4 5 6 7\n.*lng_hud_msg_finish shows\n.*RaceFlowSystem: state 5 .*RaceFlowSystem: nobody plays, the race is over\n.*Menu: back to page 3 \\(mp_loading\\) from mp_game.*mp_loading: back to the front end[^\n]*\n[^\n]*flow: StateRace -> StateLoading\n.*Menu: back to page 7 \\(mp_fe_main_menu\\) from mp_loading.*flow: StateLoading -> StateSetup\n.*Ran [0-9]+ frames[^\n]*\n[0-9]+ frames show the road and a kart, [0-9]+ of them karts in two other paints\nRACE_SEEN_FROM_THE_CHASE_CAMERA\nKARTS_IN_THEIR_DRIVERS_PAINTS\nkart log: 8 karts, 1 green light, 8 results\nMAIN_MENU_BACKDROP"
  FAIL_REGULAR_EXPRESSION "has no route|hear no race messages|UI event RaceFinished.*mp_ingame_tutorial|kova exit"
  TIMEOUT 900)
# What a player reads (tests/program/kova_read_texts.sh): the nobody-plays walk again, its frames
# read with OCR: no language key on any frame, the legal text, the final lap's banner and the
# results' experience read (the finish banner from the log: the reader misses its short word), the
# results' finishing order (three times and three drivers on a frame), the main menu's buttons
# labelled, and neither the title nor its subtitle on a race frame (the HUD's counters mark
# those). 7,600 frames (the race is two whole laps) with 152 dumped and read. Then the driver
# pages of a played profile, walked by touch and drawn until the kart page has been up 150
# frames, a frame in 100 read: the summary's driver, perks, equipment and, as the driver is the
# one in use, its "Change Driver" button; the kart page's livery and info, no key.
add_test(NAME KovaFrontEnd.APlayerReadsTextsNotKeysAndNoBannerStaysOverTheRace
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_read_texts.sh $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/kova_read_texts 12000 $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.APlayerReadsTextsNotKeysAndNoBannerStaysOverTheRace PROPERTIES
  PASS_REGULAR_EXPRESSION "Hud: message lng_hud_msg_finish shows.*Ran [0-9]+ frames[^\n]*\nNO_KEYS\nLEGAL_TEXT\nFINAL_LAP\nRESULTS_XP\n(FINISH\n)?(PLACE\n)?NO_BANNERS_IN_RACE\nRESULTS_TABLE\nMENU_LABELS\nDRIVER_SUMMARY_READ\nKART_PAGE_READ"
  FAIL_REGULAR_EXPRESSION "no text for|KEY_SHOWN|BANNER at|kova exit|no tesseract"
  TIMEOUT 1200)
# What a player reads in the race the command line starts (tests/program/kova_race_texts.sh): an
# 8-kart, 1-lap race drawn to its end, a frame in 150 read with OCR: no language key, neither the
# title nor its subtitle over the race (the boot the race overtook kept its page up), the results'
# drivers all named and their times with their separators (read before the boot's end, which this
# race never reaches), and the race still behind the results at their end.
add_test(NAME KovaFrontEnd.TheCommandLinesRaceShowsNoTitleNamesEveryDriverAndEndsOverTheRace
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_race_texts.sh $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/kova_race_texts $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheCommandLinesRaceShowsNoTitleNamesEveryDriverAndEndsOverTheRace PROPERTIES
  PASS_REGULAR_EXPRESSION "Ran [0-9]+ frames[^\n]*\nNO_KEYS\nNO_BANNERS_IN_RACE\nRESULTS_TABLE\nEVERY_DRIVER_NAMED\nRACE_BEHIND_THE_RESULTS"
  FAIL_REGULAR_EXPRESSION "no text for|KEY_SHOWN|BANNER at|UNNAMED at|kova exit|no tesseract"
  TIMEOUT 900)
# What a player reads on the results table of a time trial and of a catch the trophy race
# (tests/program/kova_mode_results_texts.sh): both drawn to their end, a frame in 150 read with OCR:
# the trial's time and its one row, the trophy race's points in place order and its four rows, and
# its trophies seen on the track.
add_test(NAME KovaFrontEnd.TheResultsTableShowsATimeTrialsTimeAndACatchTheTrophyRacesPoints
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_mode_results_texts.sh $<TARGET_FILE:kova> ${PROJECT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/kova_mode_results_texts $<TARGET_FILE:kt_frame_probe>)
set_tests_properties(KovaFrontEnd.TheResultsTableShowsATimeTrialsTimeAndACatchTheTrophyRacesPoints PROPERTIES
  PASS_REGULAR_EXPRESSION "TRIAL_TIME_READ\nTRIAL_ONE_ROW\nTROPHY_SCORES_READ\nTROPHY_FIELD_ROWS\n[0-9]+ trophy race frames show a trophy\nTROPHIES_SEEN"
  FAIL_REGULAR_EXPRESSION "kova exit|no tesseract"
  TIMEOUT 1200)
# The console's firstevent launches the guided first event on the current track ("mea_x" is not
# in the sample data): a two-lap "Race"; as it loads each player's trios are picked and the
# default trio's asset group joins batch 8 (the sample's second trio names no group of the data);
# once the race is entered the first in-game tutorial page shows.
add_test(NAME KovaUi.ConsoleFirstEventShowsTheTutorialAndLoadsTheTrios
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/program/kova_console_steps.sh $<TARGET_FILE:kova> ${CMAKE_CURRENT_BINARY_DIR}/kova_first_event
    "wait:Menu: page 2" "send:ui BootComplete\\nfirstevent\\nui loading_complete" "wait:Menu: in-game tutorial" "send:exit"
    -- --resources ${PROJECT_SOURCE_DIR} --gl null --gfx null --log --fps 30 --fixed-step --console)
set_tests_properties(KovaUi.ConsoleFirstEventShowsTheTutorialAndLoadsTheTrios PROPERTIES
  PASS_REGULAR_EXPRESSION "UI: first event launched.*launch kind 1: track \"Harbour Loop\", mode \"Race\", 2 laps.*TrioAssetSystem: player 0 trios: boost 0, horn 0, skid marks 0.*TrioAssetSystem: asset group trio_default joins batch 8.*Menu: in-game tutorial [12]"
  TIMEOUT 120)
