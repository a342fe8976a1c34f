# Only the exact title "Notes" shortens the delay: a longer title, another case or another language keep
# the 250 ms delay; no foreground window at all likewise.
at 0 foreground Notes - my shopping list for Saturday, with far more characters than any buffer would hold
at 21 send 1e
at 402 send 9e
at 500 foreground notes
at 521 send 1e
at 903 send 9e
at 1000 foreground Notizen
at 1021 send 1e
at 1402 send 9e
at 1500 foreground
at 1521 send 1e
at 1902 send 9e
run 2000
---
24 post 41 80 1 61
24 post 41 20000 1 61
24 pulse
274 post 41 80 1 61
274 post 41 20000 1 61
274 pulse
523 post 41 80 1 61
523 post 41 20000 1 61
523 pulse
773 post 41 80 1 61
773 post 41 20000 1 61
773 pulse
1025 post 41 80 1 61
1025 post 41 20000 1 61
1025 pulse
1275 post 41 80 1 61
1275 post 41 20000 1 61
1275 pulse
1524 post 41 80 1 61
1524 post 41 20000 1 61
1524 pulse
1774 post 41 80 1 61
1774 post 41 20000 1 61
1774 pulse
