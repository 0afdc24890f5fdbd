#pragma once
// The navigation guard's protocol: how the page script, the UI process and the web process
// tell the top document's navigations from its frames'. The names, addresses and limits here
// are the only ones; navigation_announce.js (which cannot include this) receives its handler
// names from the UI process as settings.
//
// The engine asks the UI process about every navigation before it starts (the navigation
// policy decision) without saying whose it is. The three parts:
//   page script  gtk/page/navigation_announce.js, in the bridge's isolated world of the top
//   document UI process   gtk/page/page_feed.cpp, feeding core/page_policy.hpp
//   (core/navigation_judgement.hpp) web process  web_process/navigation_holdback.cpp, the shell's
//   web-process module
//
// 1. The top document follows a link to https://a.example/next:
//      page script  `navigate` event       → kAnnounceHandler "https://a.example/next"
//      UI process   TopNavigationMarks::announce: one mark (kMarkLifetimeUs, kMarkCapacity)
//      UI process   policy decision: the mark is taken, so it is the top document's: the
//                   navigation hook decides; if it lets it go, → web process kPlaced "…/next"
//      web process  forgets "…/next" among its unplaced addresses: the load is sent
// 2. A frame loads https://ads.example/frame:
//      page script  (nothing: the frame's navigation is not the top document's)
//      UI process   policy decision: no mark, so a frame's: let go,
//                   → web process kUnplaced "https://ads.example/frame"
//      web process  keeps the address (at most kUnplacedCapacity, oldest dropped); the request
//                   is sent: the page's address is not the one requested, so it is a frame's
// 3. A frame of another origin moves the top document to https://evil.example/ (unannounced):
//      UI process   policy decision: no mark, so taken for a frame's: let go,
//                   → web process kUnplaced "https://evil.example/"
//      web process  send-request: the address is unplaced and the page's own address now is
//                   that address, so it is the top document's load: its request becomes
//                   kHeldBackAddress (the load fails before anything is sent, the page on
//                   screen stays), → UI process kHeldBack "https://evil.example/"
//      UI process   the load failed at kHeldBackAddress: no error page. On kHeldBack, while the
//                   top document's load is under way, the hook decides; if it lets it go, a
//                   mark is made and the address is loaded as the top document's (step 1).
// 4. The user clicks in the top document:
//      page script  a trusted click, at most one per kClickReportQuietMs → kClickHandler (true)
//      UI process   NewWindowGate::top_document_clicked: a request for a new window without a
//                   Referer is admitted within kNewWindowClickUs after it.
// Only web addresses (shell/core/url.hpp's is_web_address) are named to the web process: no
// other load sends a request it could hold back. A move through the history is not announced
// and not named either; it is judged when its response arrives.

#include <cstddef>
#include <cstdint>

namespace shell::navigation_protocol {

// Page script → UI process: script message handlers of the bridge's isolated world.
// A string: the address of a navigation the top document begins.
inline constexpr const char* kAnnounceHandler = "shellNavigation";
// Any value: the user clicked in the top document.
inline constexpr const char* kClickHandler = "shellTopClick";

// UI → web process, user messages of one string.
// The address of a navigation let go as a frame's.
inline constexpr const char* kUnplaced = "shell-navigation-unplaced";
// The address of a load of the top document the hook let go.
inline constexpr const char* kPlaced = "shell-navigation-placed";
// Web process → UI, one string: that address was the top document's own load, held back
// before its request was sent.
inline constexpr const char* kHeldBack = "shell-navigation-held-back";

// What a held-back request asks for instead: an address of no scheme the web view knows, so
// that the load fails before anything is sent and the page on screen stays. (Cancelling the
// request outright makes the engine put an empty document in the page's place.)
inline constexpr const char* kHeldBackAddress = "shell-held-back:";

// The UI process's marks of announced navigations: one is forgotten once this old, or when
// more than kMarkCapacity wait. A mark waits only for the engine's question, which follows at
// once; the limits keep marks of navigations the page cancelled from piling up.
inline constexpr std::int64_t kMarkLifetimeUs = 10'000'000;
inline constexpr std::size_t kMarkCapacity = 16;
// The web process's unplaced addresses: the oldest goes when more wait. More than the marks:
// a page may start many frames' loads at once, and a forgotten one only lets a load through
// to be judged by its response.
inline constexpr std::size_t kUnplacedCapacity = 64;

// The page script reports one click of a burst: none within this long after the last it sent
// (the script receives it as its setting clickQuietMs). Well inside kNewWindowClickUs.
inline constexpr int kClickReportQuietMs = 250;
// A request for a new window without a Referer counts as the top document's only this soon
// after the user clicked in the top document itself (NewWindowGate).
inline constexpr std::int64_t kNewWindowClickUs = 2'000'000;
// At most one request for a new window without the user's gesture in this time.
inline constexpr std::int64_t kNewWindowQuietUs = 2'000'000;

}  // namespace shell::navigation_protocol
