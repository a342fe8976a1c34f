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
21 post 41 80 1 61
21 post 41 20000 1 61
21 pulse
271 post 41 80 1 61
271 post 41 20000 1 61
271 pulse
521 post 41 80 1 61
521 post 41 20000 1 61
521 pulse
771 post 41 80 1 61
771 post 41 20000 1 61
771 pulse
1021 post 41 80 1 61
1021 post 41 20000 1 61
1021 pulse
1271 post 41 80 1 61
1271 post 41 20000 1 61
1271 pulse
1521 post 41 80 1 61
1521 post 41 20000 1 61
1521 pulse
1771 post 41 80 1 61
1771 post 41 20000 1 61
1771 pulse
