select [last name], N'O''Brien' -- comment
/* block */ from "userinfo" where a <> 1.5e3;